// The zova command line: which mode runs with which arguments, the help and version texts, and
// the checks `--send` makes before anything is sent.

#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/demo_control.h"
#include "shell/program_messages.h"
#include "shell/send_command.h"

namespace zova {
namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

// Each row is a valid command line, compared field by field after parse_command_line. A mode flag
// and --demo are taken out wherever they stand, so {"--all", "--list", "--demo"} gives mode
// --list, demo true and rest {"--all"}. The leftovers keep their order, which matters because
// --send reads NAME, WPARAM and LPARAM by position.
TEST(CommandLine, ModesFlagsAndArgumentsInAnyOrder) {
  struct Case {
    Args arguments;
    Action action;
    const char* mode;  // flag of the chosen mode, or null
    bool demo;
    Args rest;
  };
  // Help wins over version, over a chosen mode and over an unknown argument: "--bogus -h" yields
  // Action::help with --bogus left in rest and no error. The word after --as is passed over when
  // flags are looked for, even if --send comes later, so "--as --list --send" chooses --send
  // instead of reporting two modes.
  const Case cases[] = {
      {{}, Action::window, nullptr, false, {}},
      {{"--demo"}, Action::window, nullptr, true, {}},
      {{"--check-updates", "--demo"}, Action::mode, "--check-updates", true, {}},
      {{"--demo", "--check-updates"}, Action::mode, "--check-updates", true, {}},
      {{"--list", "--all"}, Action::mode, "--list", false, {"--all"}},
      {{"--all", "--list", "--demo"}, Action::mode, "--list", true, {"--all"}},
      {{"--send", "lighting-control", "1", "-1"},
       Action::mode,
       "--send",
       false,
       {"lighting-control", "1", "-1"}},
      // The value of --as belongs to --send even when it looks like a flag of ours.
      {{"--send", "identifier", "0", "1", "--as", "--demo"},
       Action::mode,
       "--send",
       false,
       {"identifier", "0", "1", "--as", "--demo"}},
      {{"--as", "--list", "--send", "update", "0", "0"},
       Action::mode,
       "--send",
       false,
       {"--as", "--list", "update", "0", "0"}},
      {{"--demo-plug", "-mouse", "--demo"}, Action::mode, "--demo-plug", true, {"-mouse"}},
      {{"--list", "--help"}, Action::help, "--list", false, {}},
      {{"--bogus", "-h"}, Action::help, nullptr, false, {"--bogus"}},
      {{"--help", "--version"}, Action::help, nullptr, false, {}},
      {{"--demo", "--version"}, Action::version, nullptr, true, {}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, c.action);
    // A missing mode must stop the test here, because the flag comparison dereferences the
    // pointer. The ASSERT leaves the whole test function, so the rows after a failing one do not
    // run.
    if (c.mode) {
      ASSERT_NE(line.mode, nullptr);
      EXPECT_STREQ(line.mode->flag, c.mode);
    } else {
      EXPECT_EQ(line.mode, nullptr);
    }
    EXPECT_EQ(line.args.demo, c.demo);
    EXPECT_EQ(line.args.rest, c.rest);
    EXPECT_TRUE(line.error.empty()) << line.error;
  }
}

// Without a mode there is nobody to take a leftover word, so "stray" is refused just like an
// unknown flag. When two modes are given, the message names them in the order they were typed.
TEST(CommandLine, WrongCommandLinesSayWhy) {
  struct Case {
    Args arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument --bogus"},
      {{"--demo", "stray"}, "unknown argument stray"},
      {{"--list", "--check-updates"}, "one mode at a time: --list and --check-updates"},
      {{"--send", "update", "0", "0", "--demo-plug"}, "one mode at a time: --send and --demo-plug"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, Action::error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, HelpNamesEveryModeDemoCommandAndExitCode) {
  const std::string help = help_text();
  for (const char* flag : {"--demo", "--help", "--version", "--list", "--describe-hid",
                           "--check-updates", "--send", "--demo-plug", "--as"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
  // Walks the table of modes itself, so a mode added there without a help entry fails even if the
  // list of flags above was not extended.
  for (const CliMode& mode : cli_modes()) EXPECT_NE(help.find(mode.flag), std::string::npos);
  for (const char* name :
       {"keyboard-receiver", "mouse-link", "mousepad", "headset", "none", "all", "show-headset"}) {
    // The leading space ties the match to the start of a word: the "headset" inside "show-headset"
    // follows a hyphen and so cannot stand in for a missing "headset" entry.
    EXPECT_NE(help.find(std::string(" ") + name), std::string::npos) << name;
  }
  // Code 0 has to follow the heading directly; codes 1 and 2 may come anywhere below as long as
  // each starts its own line with the same two-space indent.
  EXPECT_NE(help.find("Exit codes:\n  0  "), std::string::npos);
  EXPECT_NE(help.find("\n  1  "), std::string::npos);
  EXPECT_NE(help.find("\n  2  "), std::string::npos);
}

// The version text carries the build's version without its dots: a build version of 1.2.3 would
// read "AT42 ZOVA V123" and a newline.
TEST(CommandLine, VersionIsTheRunningBuild) {
  std::string digits = ZOVA_TEST_VERSION;
  std::erase(digits, '.');
  EXPECT_EQ(version_text(), "AT42 ZOVA V" + digits + "\n");
}

// Checks parse_message_number at the edges of 64 bits. A signed field accepts kMin to kMax, an
// unsigned one 0 to 2^64 - 1, and both come back in an int64_t, so the upper half of the unsigned
// range shows as negative numbers.
TEST(SendArguments, NumbersMustFitTheirMessageField) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* text;
    bool is_signed;
    bool ok;
    int64_t value;
  };
  // The same text can pass or fail by signedness: "-1" fits a signed field and is refused for an
  // unsigned one. The minus has to come before the hex prefix, so "-0x10" is -16 while "0x-5" is
  // refused. Leading blanks, a plus sign, trailing characters and a prefix without digits are
  // refused as well, so the whole text must be the number.
  const Case cases[] = {
      {"0", false, true, 0},
      {"17", true, true, 17},
      {"0x1F", false, true, 31},
      {"0XfF", true, true, 255},
      {"-1", true, true, -1},
      {"-0x10", true, true, -16},
      {"9223372036854775807", true, true, kMax},
      {"9223372036854775808", true, false, 0},
      {"-9223372036854775808", true, true, kMin},
      {"-9223372036854775809", true, false, 0},
      {"18446744073709551615", false, true, -1},  // every bit set
      {"0xFFFFFFFFFFFFFFFF", false, true, -1},
      {"18446744073709551616", false, false, 0},
      {"0x10000000000000000", false, false, 0},
      {"-1", false, false, 0},
      {"", true, false, 0},
      {"-", true, false, 0},
      {"0x", false, false, 0},
      {"0x-5", true, false, 0},
      {"--5", true, false, 0},
      {"+5", true, false, 0},
      {"12abc", true, false, 0},
      {"1.5", true, false, 0},
      {" 1", true, false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(shell::parse_message_number(c.text, c.is_signed, value), c.ok)
        << "[" << c.text << "] signed " << c.is_signed;
    // The value is compared for accepted texts alone; the 0 in a refused row is filler and says
    // nothing about the output argument after a failure.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Covers the step after mode parsing: parse_send_arguments turns the leftover arguments into a
// message and an optional peer title, or gives a reason for refusing. WPARAM is read as unsigned
// and LPARAM as signed, so -1 is refused for the first while -2 is accepted for the second.
TEST(SendArguments, NamesNumbersAndTitle) {
  struct Case {
    Args arguments;
    const char* name;  // the full name sent, or null when refused
    int64_t wparam;
    int64_t lparam;
    const char* title;
    const char* error_part;  // a part of the refusal
  };
  // The two names straddle the length limit. With kMaxMessageName at 256, the 257-byte name is
  // refused for its length; the 256-byte one passes that check and is refused because nobody knows
  // it.
  const std::string long_name(kMaxMessageName + 1, 'A');
  const std::string longest_unknown(kMaxMessageName, 'A');
  // A name may be a short alias such as "update" or the full registered name, and both end up as
  // the full name in the message. --as with its title may stand before or after the three
  // positional arguments, but an empty title counts as a missing one.
  const Case cases[] = {
      {{"identifier", "0", "1"}, kSoftwareIdentifierMessage, 0, 1, "", ""},
      {{"lighting-control", "1", "0", "--as", "Peer"}, kLightingControlMessage, 1, 0, "Peer", ""},
      {{"--as", "RiduRozo", "device-list", "0", "0"},
       kDeviceListQueryMessage,
       0,
       0,
       "RiduRozo",
       ""},
      {{"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "0x10", "-2"},
       kUpdateNoticeMessage,
       16,
       -2,
       "",
       ""},
      {{"update", "1", "9223372036854775808"}, nullptr, 0, 0, "", "LPARAM 9223372036854775808"},
      {{"update", "18446744073709551616", "0"}, nullptr, 0, 0, "", "WPARAM 18446744073709551616"},
      {{"update", "-1", "0"}, nullptr, 0, 0, "", "WPARAM -1"},
      {{"update", "one", "0"}, nullptr, 0, 0, "", "WPARAM one"},
      {{"Bogus", "0", "0"}, nullptr, 0, 0, "", "unknown message name Bogus"},
      // Ours, but never from another program: the music slider notice and the lighting owner.
      {{"{4695579F-999A-41d4-9FAF-EFFCE93EBE19}", "0", "0"}, nullptr, 0, 0, "", "unknown"},
      {{"{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", "1", "1"}, nullptr, 0, 0, "", "unknown"},
      {{"WM_HOOK_KEY_SINGLEKEY_MSG", "0", "0"}, nullptr, 0, 0, "", "input hook"},
      {{long_name, "0", "0"}, nullptr, 0, 0, "", "longer than 256 bytes"},
      {{longest_unknown, "0", "0"}, nullptr, 0, 0, "", "unknown message name"},
      {{"update", "0"}, nullptr, 0, 0, "", "NAME WPARAM LPARAM"},
      {{"update", "0", "0", "extra"}, nullptr, 0, 0, "", "NAME WPARAM LPARAM"},
      {{"update", "0", "0", "--as"}, nullptr, 0, 0, "", "--as needs a title"},
      {{"update", "0", "0", "--as", ""}, nullptr, 0, 0, "", "--as needs a title"},
  };
  for (const Case& c : cases) {
    // Calling front() needs at least one argument, which each row has; rows that start with --as
    // are traced under that word.
    SCOPED_TRACE(c.arguments.front());
    shell::SendCommand command;
    std::string error;
    const bool ok = shell::parse_send_arguments(c.arguments, command, error);
    EXPECT_EQ(ok, c.name != nullptr) << error;
    if (ok) {
      EXPECT_EQ(command.message.name, c.name);
      EXPECT_EQ(command.message.wparam, c.wparam);
      EXPECT_EQ(command.message.lparam, c.lparam);
      EXPECT_EQ(command.peer_title, c.title);
      EXPECT_TRUE(command.message.data.empty());
    } else {
      // Matches a fragment, so the wording around it may change, but the fragment still has to
      // quote the offending field and value, as in "WPARAM one".
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

// Drives answer_demo_plug directly, without a second process. The reply reuses the request's
// message name, puts the result code in wparam and, after a plug change, a readable text in data.
TEST(DemoPlugAnswer, OnlyADemoPlugsAndShows) {
  const std::string text = "-mouse-receiver";
  const LocalMessage request{shell::kDemoPlugMessage, 42, 0,
                             std::vector<uint8_t>(text.begin(), text.end())};
  // No row has the number -1, so it shows that the show callback has not run yet.
  int shown = -1;
  const auto show = [&shown](int row) { shown = row; };

  // A null demo stands for a program running without --demo: the request is refused with its own
  // code and an empty payload.
  LocalMessage reply = shell::answer_demo_plug(nullptr, request, show);
  EXPECT_EQ(reply.name, shell::kDemoPlugMessage);
  EXPECT_EQ(reply.wparam, shell::kDemoPlugNotDemo);
  EXPECT_TRUE(reply.data.empty());

  shell::DemoControl demo;
  // Makes sure the receiver starts out plugged; otherwise finding it unplugged afterwards would
  // prove nothing about the command.
  ASSERT_TRUE(demo.bus().is_plugged(demo.mouse().receiver_name()));
  reply = shell::answer_demo_plug(&demo, request, show);
  EXPECT_EQ(reply.wparam, shell::kDemoPlugDone);
  EXPECT_EQ(std::string(reply.data.begin(), reply.data.end()), "mouse receiver out");
  EXPECT_FALSE(demo.bus().is_plugged(demo.mouse().receiver_name()));

  // A show command leaves the bus alone and passes a row number to the callback instead.
  const std::string show_pad = "show-mousepad";
  reply = shell::answer_demo_plug(
      &demo, {shell::kDemoPlugMessage, 1, 0, {show_pad.begin(), show_pad.end()}}, show);
  EXPECT_EQ(reply.wparam, shell::kDemoPlugDone);
  EXPECT_EQ(shown, 2);  // mouse, keyboard, mouse pad, headset

  const std::string bogus = "bogus";
  reply = shell::answer_demo_plug(
      &demo, {shell::kDemoPlugMessage, 1, 0, {bogus.begin(), bogus.end()}}, show);
  EXPECT_EQ(reply.wparam, shell::kDemoPlugUnknown);
  EXPECT_EQ(shell::demo_plug_peer_title(42), "zova --demo-plug 42");
}

}  // namespace
}  // namespace zova
