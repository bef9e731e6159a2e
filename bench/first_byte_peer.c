/* The smallest program that starts as the door does, for bench_first_byte:
   in C over the C library alone, it reads the drop file DORINFO1.DEF in the
   current directory, makes the one-second pause the door makes before its
   first bytes, and sends the same bytes, the ANSI request, on standard
   output. */
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  static const char kRequest[] = "\x1b[6n\b\b\b\b";
  char drop[65536];
  int fd = open("DORINFO1.DEF", O_RDONLY);
  if (fd < 0) return 2;
  while (read(fd, drop, sizeof drop) > 0) {
  }
  close(fd);
  struct timespec pause = {1, 0};
  while (nanosleep(&pause, &pause) != 0) {
  }
  return write(1, kRequest, sizeof kRequest - 1) == (ssize_t)(sizeof kRequest - 1) ? 0 : 1;
}
