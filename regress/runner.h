#ifndef VORTE_REGRESS_RUNNER_H
#define VORTE_REGRESS_RUNNER_H

/*
 * The regression runs: fixed lists of example construct files and of test
 * scripts, all read from the working directory. Each example goes through
 * thirteen complete environment life cycles (load, reset, run, clear,
 * binary save and binary load in fixed combinations); each script runs in
 * batch mode. Nothing is checked here: what the core and the scripts print
 * is the whole outcome, to be compared with the references.
 */

/* Every example, in list order. */
void RunAllExamples(void);
/* The thirteen life cycles of one example, each in a new environment. */
void RunExample(const char *fileName);
/* Every script, in list order. */
void RunAllTests(void);
/* One script as the batch input of a fresh environment. */
void RunTest(const char *fileName);

#endif
