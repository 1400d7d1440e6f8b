#ifndef VORTE_USRSETUP_H
#define VORTE_USRSETUP_H

/*
 * Settings of the platform flavour this build is made for.
 */

/* The longest file name that GenOpen accepts. */
#define MAXIMUM_FILE_NAME_LENGTH 260

#endif
