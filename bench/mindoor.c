/* The least a door can do to show a caller its title, for the start-up
 * benchmark to hold glintdoor against: read the configuration file and the
 * drop file it names, put the caller's terminal (fd 0) in raw mode, ask for
 * the cursor position and wait up to three seconds for the answer, then
 * send the title. The title's bytes come from two files (those before the
 * answer and those after it), captured from glintdoor by the benchmark, so
 * both programs send the caller exactly the same bytes. It then waits for
 * one key and ends, putting the terminal back.
 *
 *   mindoor BEFORE AFTER CONFIGFILE
 */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char* slurp(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  size_t cap = 8192, n = 0;
  char* buf = malloc(cap + 1);
  for (;;) {
    if (n == cap) buf = realloc(buf, (cap *= 2) + 1);
    ssize_t got = read(fd, buf + n, cap - n);
    if (got <= 0) break;
    n += (size_t)got;
  }
  close(fd);
  buf[n] = '\0';
  *size = n;
  return buf;
}

static void send_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = write(1, p, n);
    if (put <= 0) exit(1);
    p += put;
    n -= (size_t)put;
  }
}

/* The n-th line (1-based) of a CR LF text, without its end. */
static void line_of(const char* text, int n, char* out, size_t size) {
  const char* p = text;
  for (int i = 1; i < n && p; ++i) {
    p = strchr(p, '\n');
    if (p) ++p;
  }
  out[0] = '\0';
  if (!p) return;
  size_t len = strcspn(p, "\r\n");
  if (len >= size) len = size - 1;
  memcpy(out, p, len);
  out[len] = '\0';
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: mindoor BEFORE AFTER CONFIGFILE\n");
    return 2;
  }
  size_t n;
  char* config = slurp(argv[3], &n);
  if (!config) return 1;
  char dropPath[4096], user[64];
  line_of(config, 1, dropPath, sizeof dropPath);
  char* drop = slurp(dropPath, &n);
  if (!drop) return 1;
  line_of(drop, 10, user, sizeof user); /* DOOR.SYS: the caller's name */

  struct termios found, raw;
  int terminal = tcgetattr(0, &found) == 0;
  if (terminal) {
    raw = found;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  size_t beforeSize, afterSize;
  char* before = slurp(argv[1], &beforeSize);
  char* after = slurp(argv[2], &afterSize);
  if (!before || !after) return 1;

  send_all(before, beforeSize);
  /* The answer is ESC [ row ; col R. */
  struct pollfd in = {0, POLLIN, 0};
  char answer[32];
  size_t got = 0;
  while (got < sizeof answer && poll(&in, 1, 3000) > 0) {
    ssize_t r = read(0, answer + got, sizeof answer - got);
    if (r <= 0) break;
    got += (size_t)r;
    if (memchr(answer, 'R', got)) break;
  }
  send_all(after, afterSize);

  char key;
  if (poll(&in, 1, 60000) > 0) (void)!read(0, &key, 1);
  if (terminal) tcsetattr(0, TCSANOW, &found);
  return 0;
}
