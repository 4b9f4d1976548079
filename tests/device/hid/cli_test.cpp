// The command-line modes of the zova executable that show the HID layer: --list and
// --describe-hid, run as a user runs them.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// `status` stays -1 unless the command ran and exited normally, so a pipe that could not be opened
// cannot pass for exit code 0.
struct RunResult {
  int status = -1;
  std::string out;
};

// Hands one line to the shell and blocks until its output ends. `arguments` and `input_file` go in
// unquoted, so a path with blanks would split into several words.
RunResult run(const std::string& arguments, const std::string& input_file = "") {
  const char* zova = std::getenv("ZOVA_EXECUTABLE");
  // A non-void function cannot use `ASSERT_NE`, so a missing variable marks the test as failed and
  // the run goes on with a plain `zova` from the search path.
  EXPECT_NE(zova, nullptr);
  std::string command = std::string(zova ? zova : "zova") + " " + arguments + " 2>&1";
  if (!input_file.empty()) command += " < " + input_file;
  RunResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // Reading up to end of file before `pclose` keeps the child from blocking on a full pipe.
  // Appending `n` bytes keeps zero bytes too.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // A wait status packs more than the exit code: on Linux, exit code 1 arrives as 256 and has to
  // be unpacked.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The temporary stream is destroyed at the end of its statement, so the content is flushed and
// closed before the caller gets the path. A second call with the same name replaces the first
// file.
std::string temp_file(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(CliList, DemoListsTheRecognisedSimulatedInterfaces) {
  const RunResult r = run("--demo --list");
  ASSERT_EQ(r.status, 0) << r.out;
  // One search across three lines also checks that they follow each other in this order.
  EXPECT_NE(r.out.find("sim:keyboard-if1#vid_320f&pid_5055&mi_01&col04\n"
                       "  vendor 320f, product 5055, interface 1, collection 4, usage page ff1c, "
                       "usage 0092\n"
                       "  catalogue row 0: keyboard (type 1), role 0x00 primary"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("catalogue row 10: headset (type 7)"), std::string::npos);
  EXPECT_NE(r.out.find("catalogue row 7: mouse (2.4G receiver) (type 6), role 0xff secondary"),
            std::string::npos);
  EXPECT_NE(r.out.find("7 of 15 HID interfaces recognised (simulated devices)"), std::string::npos);
  EXPECT_EQ(r.out.find("keyboard-if0"), std::string::npos);  // not ours: only with --all
  EXPECT_EQ(r.out.find("&col01"), std::string::npos);
}

TEST(CliList, AllShowsTheOtherInterfacesToo) {
  const RunResult r = run("--demo --list --all");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("sim:keyboard-if0#vid_320f&pid_5055&mi_00\n"
                       "  vendor 320f, product 5055, interface 0, collection 0, usage page 0001, "
                       "usage 0006\n  not in the catalogue"),
            std::string::npos)
      << r.out;
  // Exit code 2 marks a wrong command line; input that cannot be used ends with 1, as
  // `ErrorsSayWhat` checks.
  EXPECT_EQ(run("--list --bogus").status, 2);
}

TEST(CliDescribeHid, HexFileAndRawStandardInput) {
  const std::string hex =
      temp_file("mouse.txt",
                "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 75 01 95 08\n"
                "81 02 05 01 09 30 09 31 09 38 15 81 25 7F 75 08 95 03 81 06 C0 C0\n");
  RunResult r = run("--describe-hid " + hex);
  ASSERT_EQ(r.status, 0) << r.out;
  Json::Value doc;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(r.out);
  ASSERT_TRUE(Json::parseFromStream(builder, in, &doc, &errors)) << errors << r.out;
  ASSERT_EQ(doc["collections"].size(), 1u);
  EXPECT_EQ(doc["collections"][0]["usage"].asInt(), 2);
  // One byte for the report id, even though this descriptor declares none, one for the eight
  // button bits and three for the 8-bit axes make 5.
  EXPECT_EQ(doc["collections"][0]["input"]["report_byte_length"].asInt(), 5);
  EXPECT_EQ(doc["collections"][0]["input"]["value_caps"].asInt(), 3);

  // The length 25 is needed because the literal holds zero bytes: without it the string would end
  // after nine bytes, in the middle of the `19 00` item.
  const std::string raw =
      temp_file("consumer.bin", std::string("\x05\x0C\x09\x01\xA1\x01\x85\x03\x19\x00\x2A\xFF\x0F"
                                            "\x15\x00\x26\xFF\x0F\x75\x10\x95\x01\x81\x00\xC0",
                                            25));
  r = run("--describe-hid -", raw);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"report_ids\": [3]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"usage_page\": 12"), std::string::npos);
}

TEST(CliDescribeHid, ErrorsSayWhat) {
  RunResult r = run("--describe-hid /nonexistent/descriptor");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("cannot open /nonexistent/descriptor"), std::string::npos) << r.out;
  // `A1 01` opens a collection and no `C0` follows, so the hex decodes well and the failure comes
  // from the parser.
  r = run("--describe-hid " + temp_file("bad.txt", "05 01 09 02 A1 01 81 02"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("not a valid report descriptor: collection not closed"), std::string::npos)
      << r.out;
  // The lone `1` is not the problem, since a single digit counts as a byte; the three-digit run
  // `090` is.
  r = run("--describe-hid " + temp_file("odd.txt", "05 1 090"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("odd number of hex digits"), std::string::npos) << r.out;
  EXPECT_EQ(run("--describe-hid").status, 2);
}

}  // namespace
