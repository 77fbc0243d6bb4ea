/*
 * Passes the command line to runQuvarin, whose result becomes the exit code.
 */
#include "app/sorvantaapp.h"

int main(int argc, char *argv[])
{
    return runQuvarin(argc, argv);
}
