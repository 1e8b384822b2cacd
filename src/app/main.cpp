/*
 * Runs the application, then checks for leaks once runTavlen's locals are gone.
 */
#include "LeakCheck.h"
#include "TavlenMain.h"

int main(int argc, char** argv)
{
    const int status = tavlen::runTavlen(argc, argv);
    tavlen::checkForLeaksNow();
    return status;
}
