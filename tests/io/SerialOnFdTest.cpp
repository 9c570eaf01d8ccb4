// DOOR32.SYS comm type 1: the BBS has the serial device open and hands the
// door its descriptor. A pseudo-terminal's slave stands in for the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "IoTestSupport.h"
#include "Line.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// Gives each test a fresh pseudo-terminal: the test plays the far end on master, and device is the
// descriptor handed to the line.
class SerialOnFdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side cannot be relied on to open until it has been granted and unlocked.
    grantpt(master);
    unlockpt(master);
    device = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(device, 0);
    termios t{};
    tcgetattr(device, &t);
    // Switches on the modes the line has to switch off, so the later checks cannot pass merely
    // because they were off already.
    t.c_lflag |= ECHO | ICANON | ISIG;
    t.c_iflag |= ICRNL;
    tcsetattr(device, TCSANOW, &t);
    // Reads the settings back instead of keeping t, because tcsetattr can succeed after applying
    // only part of a request.
    tcgetattr(device, &found);
  }
  void TearDown() override {
    if (master >= 0) close(master);
    close(device);
  }
  int master = -1;
  int device = -1;
  termios found{};
};

TEST_F(SerialOnFdTest, UsedAsTheSerialLineAndLeftOpenAsFound) {
  auto line = OpenSerialLineOnFd(device);
  termios raw{};
  tcgetattr(device, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  // With CLOCAL clear the modem's status lines are heeded; with HUPCL clear a last close does not
  // hang up the line.
  EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL), 0u);

  // If ICRNL were still on, the carriage return would be read as a newline.
  ASSERT_EQ(write(master, "ab\r", 3), 3);
  EXPECT_EQ(ReadLine(*line, 3), "ab\r");
  line->SendString("door\xb1");
  EXPECT_EQ(ReadFd(master, 5), "door\xb1");
  EXPECT_FALSE(line->NoCarrier());

  line->Close();
  termios back{};
  tcgetattr(device, &back);
  EXPECT_EQ(back.c_lflag, found.c_lflag);
  EXPECT_EQ(back.c_iflag, found.c_iflag);
  EXPECT_EQ(back.c_oflag, found.c_oflag);
  // The descriptor is the BBS's: still open and working.
  EXPECT_GE(fcntl(device, F_GETFD), 0);
  ASSERT_EQ(write(device, "bbs", 3), 3);
  EXPECT_EQ(ReadFd(master, 3), "bbs");
}

TEST_F(SerialOnFdTest, CarrierGoesWhenTheOtherEndHangsUp) {
  auto line = OpenSerialLineOnFd(device);
  int losses = 0;
  line->SetCarrierHandler([&] { ++losses; });
  line->EnableCarrierEvent(true);
  close(master);
  // Keeps TearDown from closing the same number a second time.
  master = -1;
  EXPECT_TRUE(line->NoCarrier());
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
}

TEST(SerialOnFd, AClosedDescriptorIsBadFileNumber) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  // Tries a number whose file has just been closed, then one that can never be a descriptor.
  for (int fd : {fds[0], -1}) {
    SCOPED_TRACE(fd);
    try {
      OpenSerialLineOnFd(fd);
      ADD_FAILURE() << "taken";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), 52);
    }
  }
}

}  // namespace
}  // namespace glintra
