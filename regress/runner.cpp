#include "runner.h"

#include <unistd.h>

#include "vorte.h"

namespace
  {
   const char *const exampleFiles[] =
     {
      "mab.vtx", "dilemma1.vtx", "dilemma2.vtx", "wordgame.vtx", "zebra.vtx",
      "electrnc3.vtx", "mabobj.vtx", "objfarm.vtx", "wrdgmobj.vtx"
     };

   const char *const testFiles[] =
     {
      "example.tst", "memtest.tst", "conres.tst", "fldval50.tst", "incrrset.tst",
      "dynsal.tst", "globltst.tst", "rfrshagn.tst", "templerr.tst", "globlerr.tst",
      "drtest01.tst", "drtest02.tst", "drtest03.tst", "drtest04.tst", "drtest05.tst",
      "drtest06.tst", "drtest07.tst", "drtest08.tst", "drtest09.tst", "drtest10.tst",
      "bpgf3err.tst", "bpgf8err.tst", "basicfnx.tst", "predcfnx.tst", "multifnx.tst",
      "strngfnx.tst", "mathfnx.tst", "dfnxerr.tst", "dfnxexe.tst", "dfnxcmd.tst",
      "gnrcerr.tst", "gnrcprc.tst", "gnrcovl.tst", "gnrcexe.tst", "gnrccmd.tst",
      "textpro.tst", "class.tst", "classerr.tst", "multinh.tst", "instance.tst",
      "inserr.tst", "msgdisp.tst", "msghand.tst", "msgerr.tst", "insquery.tst",
      "quibfnx.tst", "quibcmd.tst", "iofnx.tst", "dffctcmd.tst", "dftmpcmd.tst",
      "dfgblcmd.tst", "factscmd.tst", "memrycmd.tst", "miscfnx.tst", "lgclexe.tst",
      "dfrulcmd.tst", "seqop.tst", "cnstrsn.tst", "rulemisc.tst", "pataddtn.tst",
      "tceplace.tst", "sfmfmix.tst", "tmpldflt.tst", "stobjcst.tst", "dyobjcst.tst",
      "misclns1.tst", "visible.tst", "insmodul.tst", "inssav.tst", "focuscmd.tst",
      "modulcmd.tst", "modulprt.tst", "focusexe.tst", "misclns2.tst", "misclns3.tst",
      "misclns4.tst", "mfvmatch.tst", "ceerr.tst", "jnftrght.tst", "bigbug.tst",
      "factsav.tst", "fctpcstr.tst", "joinshre.tst", "modlmisc.tst", "tmplmslt.tst",
      "factsfun.tst", "chksyntx.tst", "v610fun.tst"
     };

   /* Every binary save overwrites this image and every binary load reads it. */
   const char *const imageFile = "example.bin";

   enum lifeStep { LOAD, RESET, RUN, CLEAR, SAVE, BLOAD, END_OF_CYCLE };

   /* The thirteen life cycles: each row is the steps of one cycle, in order.
      Cycles 11 to 13 load the image of cycle 10 over constructs loaded from
      source, and in 12 and 13 over the facts and instances of reset and run. */
   const lifeStep lifeCycles[][8] =
     {
      { LOAD, END_OF_CYCLE },
      { LOAD, RESET, END_OF_CYCLE },
      { LOAD, RESET, RUN, END_OF_CYCLE },
      { LOAD, RESET, RUN, CLEAR, END_OF_CYCLE },
      { LOAD, SAVE, END_OF_CYCLE },
      { LOAD, SAVE, CLEAR, END_OF_CYCLE },
      { LOAD, SAVE, CLEAR, BLOAD, END_OF_CYCLE },
      { LOAD, SAVE, CLEAR, BLOAD, RESET, END_OF_CYCLE },
      { LOAD, SAVE, CLEAR, BLOAD, RESET, RUN, END_OF_CYCLE },
      { LOAD, SAVE, CLEAR, BLOAD, RESET, RUN, CLEAR, END_OF_CYCLE },
      { LOAD, BLOAD, END_OF_CYCLE },
      { LOAD, RESET, BLOAD, END_OF_CYCLE },
      { LOAD, RESET, RUN, BLOAD, END_OF_CYCLE }
     };

   /* No result is examined: a failed step is reported by the core, and the
      next step runs all the same. */
   void PerformStep(void *theEnv, lifeStep step, const char *fileName)
     {
      switch (step)
        {
         case LOAD: EnvLoad(theEnv, fileName); break;
         case RESET: EnvReset(theEnv); break;
         case RUN: EnvRun(theEnv, -1); break;
         case CLEAR: EnvClear(theEnv); break;
         case SAVE: EnvBsave(theEnv, imageFile); break;
         case BLOAD: EnvBload(theEnv, imageFile); break;
         case END_OF_CYCLE: break;
        }
     }

   /* Both lists are read from the current directory; whether the change
      succeeded is not examined. */
   void ChangeToWorkingDirectory()
     {
      [[maybe_unused]] int status = chdir(".");
     }
  }

void RunAllExamples(void)
  {
   ChangeToWorkingDirectory();
   for (const char *fileName : exampleFiles) RunExample(fileName);
  }

void RunExample(const char *fileName)
  {
   for (const auto &cycle : lifeCycles)
     {
      void *theEnv = CreateEnvironment();
      if (theEnv == nullptr) return;
      for (const lifeStep *step = cycle; *step != END_OF_CYCLE; step++)
        { PerformStep(theEnv, *step, fileName); }
      DestroyEnvironment(theEnv);
     }
  }

void RunAllTests(void)
  {
   ChangeToWorkingDirectory();
   for (const char *fileName : testFiles) RunTest(fileName);
  }

void RunTest(const char *fileName)
  {
   void *theEnv = CreateEnvironment();
   if (theEnv == nullptr) return;
   Batch(theEnv, fileName);
   CommandLoopBatch(theEnv);
   DestroyEnvironment(theEnv);
  }
