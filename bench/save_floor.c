/* The floor bench_saves_at_once measures the door's saves against: the
   fewest system calls a crash-safe save of three files needs, made by N
   processes at once in one directory. Each takes a blocking lock on a lock
   file, writes three temporary files and syncs each, renames the three onto
   their targets, syncs the directory once and lets the lock go. The
   processes are forked first and all let go at one moment; it prints the
   milliseconds from that moment until the last save was done.

   save_floor N DIRECTORY */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char* const kTargets[3] = {"ZORPY1.ANS", "ZORPY1.DAT", "ZORPY1.ASC"};

static int Save(int directory, int n) {
  char bytes[256];
  int size = snprintf(bytes, sizeof bytes,
                      "\x1b[0m\x1b[2J\x1b[1;37mA one-liner for the bench, number %d\r\n", n);
  int lock = openat(directory, "ZORPY1.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return 1;
  char temps[3][64];
  for (int i = 0; i < 3; ++i) {
    snprintf(temps[i], sizeof temps[i], ".%s.%d.tmp", kTargets[i], n);
    int fd = openat(directory, temps[i], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, bytes, (size_t)size) != size || fsync(fd) != 0 || close(fd) != 0)
      return 1;
  }
  for (int i = 0; i < 3; ++i) {
    if (renameat(directory, temps[i], directory, kTargets[i]) != 0) return 1;
  }
  if (fsync(directory) != 0) return 1;
  close(lock);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int count = atoi(argv[1]);
  int directory = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int go[2];
  if (count < 1 || directory < 0 || pipe(go) != 0) return 2;
  for (int n = 0; n < count; ++n) {
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      char byte;
      close(go[1]);
      if (read(go[0], &byte, 1) != 0) _exit(1);
      _exit(Save(directory, n));
    }
  }
  close(go[0]);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  close(go[1]);  /* every process wakes at once */
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    int status = 0;
    if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (failed) return 1;
  printf("%.3f\n", (double)(end.tv_sec - start.tv_sec) * 1e3 +
                       (double)(end.tv_nsec - start.tv_nsec) / 1e6);
  return 0;
}
