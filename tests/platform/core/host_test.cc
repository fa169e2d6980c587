// The host's results: the refusals of the POSIX host with their kind,
// number and words; the reasons a user reads under a message; the helpers
// that want every byte moved; and the reason taken off a message's end.
#include "platform/core/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

struct RefusalCase {
  const char* name;
  int err;
  HostError kind;
  StatusCode code;
  const char* reason;  // HostReasonText; null: the system's own words
};

class HostRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refusal keeps the errno's number and words; its kind and code are what
// the layers above tell apart, and the reason is what the user reads.
TEST_P(HostRefusalTest, KeepsNumberWordsKindAndReason) {
  const RefusalCase& c = GetParam();
  const Status s = HostErrnoStatus(c.err);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.host_error(), c.kind);
  EXPECT_EQ(s.code(), c.code);
  EXPECT_EQ(s.host_code(), c.err);
  EXPECT_EQ(s.message(), std::strerror(c.err));
  EXPECT_EQ(HostReasonText(s), c.reason != nullptr ? c.reason : std::strerror(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, HostRefusalTest,
    ::testing::Values(
        RefusalCase{"NoEntry", ENOENT, HostError::kNotFound, StatusCode::kNotFound, nullptr},
        RefusalCase{"ReadOnlyDisk", EROFS, HostError::kReadOnlyDisk, StatusCode::kIoError,
                    "read-only"},
        RefusalCase{"Access", EACCES, HostError::kAccessDenied, StatusCode::kIoError, "read-only"},
        RefusalCase{"Permission", EPERM, HostError::kAccessDenied, StatusCode::kIoError,
                    "read-only"},
        // A directory is no question of permission: its own words.
        RefusalCase{"IsDir", EISDIR, HostError::kIsDirectory, StatusCode::kIoError, nullptr},
        RefusalCase{"Held", EAGAIN, HostError::kHeld, StatusCode::kLocked,
                    "held by another process"},
        // The host cannot lock at all: not another holder's lock.
        RefusalCase{"NoLocks", ENOLCK, HostError::kNoLock, StatusCode::kIoError, nullptr},
        RefusalCase{"DiskFull", ENOSPC, HostError::kNoSpace, StatusCode::kIoError,
                    "no space left on the disk"},
        RefusalCase{"Quota", EDQUOT, HostError::kNoSpace, StatusCode::kIoError,
                    "no space left on the disk"},
        RefusalCase{"Exists", EEXIST, HostError::kExists, StatusCode::kIoError, nullptr},
        RefusalCase{"Other", EPROTO, HostError::kOther, StatusCode::kIoError, nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A refusal made by a caller reads as the host's own of that kind.
TEST(HostRefusal, ReadsAsTheHostsOwn) {
  for (HostError kind : {HostError::kNotFound, HostError::kExists, HostError::kNoSpace,
                         HostError::kHeld, HostError::kBadHandle, HostError::kPathNotFound}) {
    const Status s = HostRefusal(kind);
    EXPECT_EQ(s.host_error(), kind);
    EXPECT_NE(s.host_code(), 0);
    EXPECT_EQ(s.message(), HostErrnoStatus(s.host_code()).message());
  }
  EXPECT_EQ(HostRefusal(HostError::kShort).message(), "short transfer");
}

class WholeTransferTest : public ::testing::Test {
 protected:
  int Open() {
    int fd = -1;
    EXPECT_OK(host_.Open(tree_.Path("f"), O_RDWR | O_CREAT | O_TRUNC, &fd));
    return fd;
  }
  testing::TempTree tree_;
  FaultHost host_{RealHost()};
};

// A disk that takes part of a write and then refuses gives its reason, not
// a count; the part it took stays written.
TEST_F(WholeTransferTest, WriteAllAtTellsAFullDiskThatTookAPart) {
  const int fd = Open();
  host_.FailWritesAfter(3);
  const Status s = WriteAllAt(host_, fd, "abcdef", 6, 0);
  EXPECT_EQ(s.host_error(), HostError::kNoSpace);
  EXPECT_EQ(HostReasonText(s), "no space left on the disk");
  host_.FailWritesAfter(-1);
  EXPECT_OK(host_.Close(fd));
  EXPECT_EQ(tree_.Read("f"), "abc");
}

// A host that takes nothing, without refusing, is a full disk as well.
TEST_F(WholeTransferTest, WriteAllAtTakesAWriteOfNothingForAFullDisk) {
  class TakesNothing : public ForwardingHost {
   public:
    using ForwardingHost::ForwardingHost;
    Status WriteAt(int, const void*, size_t, int64_t, size_t* put) override {
      *put = 0;
      return Status::Ok();
    }
  } host(RealHost());
  const int fd = Open();
  EXPECT_EQ(WriteAllAt(host, fd, "ab", 2, 0).host_error(), HostError::kNoSpace);
  EXPECT_OK(host_.Close(fd));
}

// Reads and writes that must move every byte call a short count a refusal
// of its own; one that moves them all is ok.
TEST_F(WholeTransferTest, ExactTransfersRefuseAShortCount) {
  const int fd = Open();
  EXPECT_OK(WriteExactAt(host_, fd, "0123", 4, 0));
  char buf[8] = {};
  EXPECT_OK(ReadExactAt(host_, fd, buf, 4, 0));
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Past the end of the file: fewer bytes than asked.
  const Status past = ReadExactAt(host_, fd, buf, 4, 2);
  EXPECT_EQ(past.host_error(), HostError::kShort);
  EXPECT_EQ(past.message(), "short transfer");
  host_.FailWritesAfter(1);
  EXPECT_EQ(WriteExactAt(host_, fd, "xy", 2, 0).host_error(), HostError::kShort);
  EXPECT_EQ(WriteExactAt(host_, fd, "xy", 2, 0).host_error(), HostError::kNoSpace);
  host_.FailWritesAfter(-1);
  EXPECT_OK(host_.Close(fd));
}

TEST(StatusReason, IsTheWordsAfterTheLastColon) {
  struct Case {
    const char* message;
    const char* reason;
  } cases[] = {
      {"Cannot read /d/T.DBF: No space left on device", "No space left on device"},
      {"Cannot read /d/a: b.DBF: short transfer", "short transfer"},
      {"The table is closed", ""},
      {"PEOPLE.DBF: ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusReason(Status::Error(StatusCode::kIoError, c.message)), c.reason) << c.message;
  }
  EXPECT_EQ(StatusReason(Status::Ok()), "");
}

}  // namespace
}  // namespace twin
