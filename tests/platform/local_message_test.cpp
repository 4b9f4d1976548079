/*
 * Encodes local messages to bytes and decodes them from a buffer, as a stream reader would, then
 * checks the lock that tells a second holder about the first. The decoder takes the buffer by
 * reference: a complete frame is removed from it, while a partial one stays until more bytes come.
 * Frames whose lengths cannot be right are reported as malformed instead of being waited for.
 */
#include "platform/local_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/instance_lock.h"

namespace zova {
namespace {

TEST(LocalMessage, RoundTripsNameNumbersAndData) {
  // A negative number and the bytes 0 and 255 would show a lost sign or data cut at a zero byte.
  LocalMessage sent{"{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", 1, -2, {0, 1, 255}};
  std::vector<uint8_t> buffer = encode_local_message(sent);
  std::vector<uint8_t> second = encode_local_message({"AMBER CRANE T42", 0, 1, {}});
  buffer.insert(buffer.end(), second.begin(), second.end());

  LocalMessage got;
  ASSERT_EQ(decode_local_message(buffer, got), DecodeStatus::complete);
  EXPECT_EQ(got, sent);
  // This finds the second message only because the first call removed exactly its own bytes from
  // the front.
  ASSERT_EQ(decode_local_message(buffer, got), DecodeStatus::complete);
  EXPECT_EQ(got.name, "AMBER CRANE T42");
  EXPECT_EQ(got.lparam, 1);
  EXPECT_TRUE(buffer.empty());
}

TEST(LocalMessage, WaitsForTheRestOfAPartialFrame) {
  std::vector<uint8_t> frame = encode_local_message({"x", 3, 4, {9, 9}});
  // The cuts run from an empty buffer to one byte short of the frame; the full frame is left out
  // because it would decode.
  for (size_t cut = 0; cut < frame.size(); ++cut) {
    std::vector<uint8_t> partial(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(cut));
    LocalMessage got;
    EXPECT_EQ(decode_local_message(partial, got), DecodeStatus::need_more) << cut;
    EXPECT_EQ(partial.size(), cut);
  }
}

TEST(LocalMessage, RejectsFramesWhoseLengthsDisagreeOrExceedTheLimits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> inconsistent = encode_local_message({"abc", 0, 0, {1, 2}});
  // Offset 4 comes right after the four-byte payload length.
  inconsistent[4] = 200;  // name length beyond the payload
  std::vector<uint8_t> data_mismatch = encode_local_message({"abc", 0, 0, {1, 2}});
  // The offset skips the payload length (4), the name length (2), "abc" (3) and the two numbers
  // (16), which gives 25.
  data_mismatch[4 + 2 + 3 + 16] = 7;  // data length says 7, payload holds 2
  // In the first case the length says 3 and three bytes follow, so no more input is due, yet the
  // frame is too short. The second holds only a length, 0x7FFFFFFF read from the low byte up, and
  // must be refused before any payload arrives.
  const Case cases[] = {
      {"payload shorter than the fixed part", {3, 0, 0, 0, 0, 0, 0}},
      {"payload far beyond the limit", {0xFF, 0xFF, 0xFF, 0x7F}},
      {"name length beyond the payload", inconsistent},
      {"data length disagrees with the payload", data_mismatch},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.bytes;
    LocalMessage got;
    EXPECT_EQ(decode_local_message(buffer, got), DecodeStatus::malformed) << c.what;
  }
}

TEST(LocalMessage, InputHookNamesAreRecognised) {
  EXPECT_TRUE(is_input_hook_message("WM_HOOK_KEY_SINGLEKEY_MSG"));
  EXPECT_TRUE(is_input_hook_message("WM_HOOK_MOU_LBUTTON"));
  EXPECT_TRUE(is_input_hook_message("UWM_MOUSEMOVE_USER_MSG"));
  EXPECT_FALSE(is_input_hook_message("AMBER CRANE T42"));
}

TEST(InstanceLock, SecondHolderSeesTheFirstAndTheLockIsFreedOnRelease) {
  auto file = std::filesystem::temp_directory_path() / ("zova-lock-" + std::to_string(getpid()));
  {
    InstanceLock first(file);
    ASSERT_EQ(first.state(), InstanceLock::State::acquired);
    // Both holders live in one process, so the lock has to conflict between two openings of the
    // file; POSIX record locks taken with fcntl would not.
    InstanceLock second(file);
    EXPECT_EQ(second.state(), InstanceLock::State::held_elsewhere);
  }
  InstanceLock again(file);
  EXPECT_EQ(again.state(), InstanceLock::State::acquired);
  std::filesystem::remove(file);
}

TEST(InstanceLock, UnopenableFileIsReportedAsUnavailable) {
  // The parent folder is missing, so the file cannot be created; this must not look like a lock
  // held by someone else.
  InstanceLock lock("/nonexistent-folder/zova.lock");
  EXPECT_EQ(lock.state(), InstanceLock::State::unavailable);
}

}  // namespace
}  // namespace zova
