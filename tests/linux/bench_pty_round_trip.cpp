// The machine's limit for stop-and-wait over a pseudo-terminal: N round trips
// of a B-byte write and a 1-byte acknowledgement, with plain blocking reads
// and writes on both sides and a peer process that does nothing but ACK.
// Prints the seconds taken; the median, 99th percentile and mean of one round
// trip in microseconds; and the seconds each side spent ready to run but
// waiting for a CPU (the kernel's schedstat run delay): the machine's share.
// scripts/bench-link compares plcburn against it.
//
// With --via-link the tool's side goes through the POSIX link instead, to
// show what the link itself costs.
//
//   bench_pty_round_trip [--via-link] [blocks=8096] [frame=261]

#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "link/os_links.h"

namespace {

bool ReadAll(int fd, unsigned char* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, count - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Seconds this process has been runnable but waiting for a CPU.
double RunDelaySeconds() {
  std::ifstream stat("/proc/self/schedstat");
  double onCpuNs = 0;
  double waitingNs = 0;
  stat >> onCpuNs >> waitingNs;
  return waitingNs / 1e9;
}

void Raw(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  ::tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

int main(int argc, char** argv) {
  const bool viaLink = argc > 1 && std::strcmp(argv[1], "--via-link") == 0;
  if (viaLink) {
    --argc;
    ++argv;
  }
  const long blocks = argc > 1 ? std::atol(argv[1]) : 8096;
  const long frame = argc > 2 ? std::atol(argv[2]) : 261;
  if (blocks <= 0 || frame <= 0) {
    std::fprintf(stderr, "usage: %s [blocks] [frame bytes]\n", argv[0]);
    return 2;
  }
  int master = -1;
  int slave = -1;
  char slaveName[128] = {};
  if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  Raw(slave);
  // The peer's run delay comes back through a shared page.
  auto* peerWait = static_cast<double*>(
      ::mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (peerWait == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  *peerWait = 0;
  const pid_t peer = ::fork();
  if (peer == 0) {
    ::close(slave);
    const double waitedBefore = RunDelaySeconds();
    std::vector<unsigned char> in(static_cast<size_t>(frame));
    const unsigned char ack = 0x06;
    for (long i = 0; i < blocks; ++i) {
      if (!ReadAll(master, in.data(), in.size()) || !WriteAll(master, &ack, 1)) _exit(1);
    }
    *peerWait = RunDelaySeconds() - waitedBefore;
    // Hold the master open until the last ACK has been read: closing it
    // hangs up the slave and drops what it has not read yet.
    unsigned char rest = 0;
    while (::read(master, &rest, 1) > 0) {
    }
    _exit(0);
  }
  ::close(master);
  std::vector<unsigned char> out(static_cast<size_t>(frame), 0x5A);
  unsigned char ack = 0;
  Link* link = viaLink ? OpenComLink(slaveName) : nullptr;
  if (viaLink && link == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", slaveName);
    return 1;
  }
  if (link != nullptr) {
    link->ApplyLineSettings(LineSettings::Fast);
    link->SetTimeouts(CommandTimeouts(3000));
  }
  const auto size = static_cast<uint32_t>(out.size());
  const auto roundTrip = [&] {
    if (link == nullptr) return WriteAll(slave, out.data(), out.size()) && ReadAll(slave, &ack, 1);
    return link->Write(out.data(), size) == size && link->Read(&ack, 1) == 1;
  };
  using Clock = std::chrono::steady_clock;
  std::vector<double> micros(static_cast<size_t>(blocks));
  const double waitedBefore = RunDelaySeconds();
  const auto start = Clock::now();
  auto before = start;
  for (long i = 0; i < blocks; ++i) {
    if (!roundTrip() || ack != 0x06) {
      std::fprintf(stderr, "round trip %ld failed\n", i);
      return 1;
    }
    const auto after = Clock::now();
    micros[static_cast<size_t>(i)] =
        std::chrono::duration<double, std::micro>(after - before).count();
    before = after;
  }
  const double seconds = std::chrono::duration<double>(before - start).count();
  const double waited = RunDelaySeconds() - waitedBefore;
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double fraction) {
    return micros[std::min(micros.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(micros.size())))];
  };
  CloseLink(link);
  ::close(slave);
  int status = 0;
  ::waitpid(peer, &status, 0);
  std::printf("%.6f %.1f %.1f %.1f %.3f %.3f\n", seconds, at(0.5), at(0.99),
              seconds * 1e6 / static_cast<double>(blocks), waited, *peerWait);
  std::fprintf(stderr, "%ld round trips of %ld+1 bytes in %.3f s (%.1f us each)\n", blocks, frame,
               seconds, seconds * 1e6 / static_cast<double>(blocks));
  return 0;
}
