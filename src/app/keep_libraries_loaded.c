/* Linked into the sanitizer builds only: dlclose keeps every library loaded.
 *
 * SDL unloads the GL library at SDL_Quit, and with it Mesa's driver (swrast_dri.so). What the
 * driver still held then shows up as leaks from an "unknown module", which a suppression cannot
 * name and nobody can read. Kept loaded, the driver's memory stays reachable from its globals,
 * and LeakSanitizer reports only what our code or a named library (tests/lsan.supp) lost. A
 * definition in the program itself takes the place of the C library's for every library. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
