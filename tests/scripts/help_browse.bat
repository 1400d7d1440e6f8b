; the commands of this test, and the topics typed to help, come through standard input
