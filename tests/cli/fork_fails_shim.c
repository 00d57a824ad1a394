/* LD_PRELOAD stand-in for a machine out of processes: the fork() numbered
 * PLCBURN_TEST_FAIL_FORK (1 for the first) fails with EAGAIN; the others run. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

pid_t fork(void) {
  static int calls = 0;
  const char* fail = getenv("PLCBURN_TEST_FAIL_FORK");
  if (fail != NULL && ++calls == atoi(fail)) {
    errno = EAGAIN;
    return -1;
  }
  /* dlsym returns an object pointer; POSIX lets it hold a function's. */
  pid_t (*real)(void);
  void* symbol = dlsym(RTLD_NEXT, "fork");
  memcpy(&real, &symbol, sizeof real);
  return real();
}
