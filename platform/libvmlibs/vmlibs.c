/* Holds no calls: the library only has to exist under its name so that a
 * program that lists it as needed can be loaded. */
int vmlibs_present(void) { return 1; }
