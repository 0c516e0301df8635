#include "holvap/main_flow.h"

int main(int argc, char** argv) { return holvap::HolvapMain(argc, argv); }
