/* The fair peer of bench_show_display_file: a program already running on
   the caller's line that, for every byte it reads there, sends what the
   door sends for the menu key: a clear, the whole file and the prompt
   after it. It copies the file with read and write through a 128 KB
   buffer ("copy"), or hands it to the kernel with sendfile ("sendfile",
   which falls back to the copy where the line takes no sendfile). A
   terminal line is put in raw mode first, as the door does.

   resident_copy copy|sendfile FILE PROMPT */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static int WriteAll(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(1, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes += n;
    size -= (size_t)n;
  }
  return 0;
}

static char buffer[128 * 1024];

static int Copy(int fd) {
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) return 0;
    if (WriteAll(buffer, (size_t)got) != 0) return -1;
  }
}

static int SendFile(int fd, off_t size) {
  off_t at = 0;
  while (at < size) {
    ssize_t n = sendfile(1, fd, &at, (size_t)(size - at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && at == 0 && (errno == EINVAL || errno == ENOSYS)) return Copy(fd);
    if (n <= 0) return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int use_sendfile = strcmp(argv[1], "sendfile") == 0;
  struct termios raw;
  if (tcgetattr(0, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  char key;
  for (;;) {
    ssize_t n = read(0, &key, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    if (WriteAll("\x1b[2J", 4) != 0) return 1;
    if ((use_sendfile ? SendFile(fd, st.st_size) : Copy(fd)) != 0) return 1;
    close(fd);
    if (WriteAll(argv[3], strlen(argv[3])) != 0) return 1;
  }
}
