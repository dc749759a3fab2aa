/*
 * Hands the process over to the shell, whose run does not return.
 */
#include "shell/run.h"

int main() {
    brix::run();
}
