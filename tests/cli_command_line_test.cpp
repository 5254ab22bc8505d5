// The terminal front ends' command lines, read without running a command.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/source_arguments.h"
#include "cli/split_options.h"
#include "mail/imap/imap_address.h"

namespace fennimar {
namespace {

// The words of a command line after its command word, as main hands them on.
struct Argv {
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(word.data());
  }
  int argc() const { return static_cast<int>(pointers_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

constexpr SourceCommand kCommand = {"fennimar-cli join SOURCE...", "Joins.\n", "where", true};

// The GNU forms of an option and its value, and what ends a command line:
// the message is the complaint and a pointer to --help, or the whole help.
TEST(CommandLineTest, SourceArgumentsReadOrEndWithTheirMessage) {
  struct Row {
    std::vector<std::string> words;
    bool takesYes;
    CommandLineEnd end;
    std::string message;  // or, for kRun, the sources joined by " "
  };
  const Row rows[] = {
      {{"a.eml", "b", "--dir", "x", "-y"}, true, CommandLineEnd::kRun, "a.eml b"},
      {{"a.eml", "--dir=x", "b", "--yes"}, true, CommandLineEnd::kRun, "a.eml b"},
      {{"-dx", "-yq", "a.eml", "--", "-b"}, true, CommandLineEnd::kRun, "a.eml -b"},
      {{"-d", "y", "a.eml", "-d", "x", "-y", "b"}, true, CommandLineEnd::kRun, "a.eml b"},
      {{"a.eml", "-y"}, false, CommandLineEnd::kUsageError, "fennimar-cli: unknown option -y\n"},
      {{"a.eml", "--yes=1"},
       false,
       CommandLineEnd::kUsageError,
       "fennimar-cli: unknown option --yes=1\n"},
      {{"a.eml", "-d"}, true, CommandLineEnd::kUsageError, "fennimar-cli: --dir needs a value\n"},
      {{"a.eml", "--dir="},
       true,
       CommandLineEnd::kUsageError,
       "fennimar-cli: --dir needs a value\n"},
      {{"a.eml", "-q", "--verbose"},
       true,
       CommandLineEnd::kUsageError,
       "fennimar-cli: --quiet excludes --verbose\n"},
      {{"-y"}, true, CommandLineEnd::kUsageError, ""},
      {{"a.eml", "-h", "-x"}, true, CommandLineEnd::kHelp, ""},
  };
  for (const Row& row : rows) {
    Argv line(row.words);
    auto parsed = ParseSourceArguments(
        line.argc(), line.argv(),
        SourceCommand{kCommand.usage, kCommand.description, kCommand.directory, row.takesYes});
    ASSERT_EQ(parsed.end, row.end) << row.words.front();
    if (row.end != CommandLineEnd::kRun) {
      std::string expected =
          row.message.empty() || row.end == CommandLineEnd::kHelp
              ? "Usage: fennimar-cli join SOURCE...\nJoins.\n"
              : row.message + "Try 'fennimar-cli join --help' for more information.\n";
      EXPECT_EQ(parsed.message.substr(0, expected.size()), expected);
      continue;
    }
    std::string sources;
    for (const std::string& source : parsed.arguments.sources) sources += " " + source;
    EXPECT_EQ(sources.substr(1), row.message);
    EXPECT_EQ(parsed.arguments.directory, "x");
    EXPECT_TRUE(parsed.arguments.assumeYes);
  }
  EXPECT_EQ(EndBeforeRunning(CommandLineEnd::kUsageError, ""), 2);
}

TEST(CommandLineTest, SplitOptionsReadOrEndWithTheirMessage) {
  struct Row {
    std::vector<std::string> words;
    std::string complaint;  // empty: the options are read
  };
  const char* kSmallest = ". The smallest part size is 1086 bytes.\n";
  const Row rows[] = {
      {{"F", "-s", "2m", "--no-fill", "--mail-to", "a@b", "-d", "x", "--yes", "--from-part", "7"},
       ""},
      {{"--size=2M", "--mail-to=a@b", "--fill", "--no-fill", "-dx", "-y", "--from-part=7", "F"},
       ""},
      {{"-s2MiB", "--no-fill", "--mail-to", "a@b", "--dir=x", "-y", "--from-part", "7", "--", "F"},
       ""},
      {{"F", "G"}, "fennimar-cli: one file at a time\n"},
      {{"F", "--size"}, "fennimar-cli: --size needs a value\n"},
      {{"F", "--mail-to"}, "fennimar-cli: --mail-to needs a value\n"},
      {{"F", "-d", ""}, "fennimar-cli: -d needs a directory\n"},
      {{"F", "--fil"}, "fennimar-cli: unknown option --fil\n"},
      {{"F", "--from-part", "3"}, "fennimar-cli: --from-part goes with --mail-to\n"},
      {{"F", "-s", "1.5m"}, "fennimar-cli: invalid size '1.5m' for --size\n"},
      {{"F", "-s10x"}, "fennimar-cli: invalid size '10x' for --size\n"},
      {{"F", "--size=99999999999999999999"},
       "fennimar-cli: invalid size '99999999999999999999' for --size\n"},
      {{"F", "-s", "-5"}, "fennimar-cli: invalid size '-5' for --size\n"},
      {{"F", "-s", "100"}, "fennimar-cli: invalid size '100' for --size" + std::string(kSmallest)},
      {{"F", "-s", "1085"},
       "fennimar-cli: invalid size '1085' for --size" + std::string(kSmallest)},
  };
  const char* kNoPartNumber = "fennimar-cli: --from-part needs a part number from 1 to 100\n";
  for (const char* number : {"0", "101", "2x", "-1", ""}) {
    Argv line({"F", "--mail-to", "a@b", "--from-part", number});
    auto parsed = ParseSplitOptions(line.argc(), line.argv());
    EXPECT_EQ(parsed.message.substr(0, parsed.message.find("Try ")), kNoPartNumber) << number;
  }
  for (const Row& row : rows) {
    Argv line(row.words);
    auto parsed = ParseSplitOptions(line.argc(), line.argv());
    if (!row.complaint.empty()) {
      EXPECT_EQ(parsed.end, CommandLineEnd::kUsageError);
      EXPECT_EQ(parsed.message.substr(0, parsed.message.find("Try ")), row.complaint);
      continue;
    }
    ASSERT_EQ(parsed.end, CommandLineEnd::kRun) << parsed.message;
    const SplitOptions& options = parsed.arguments;
    EXPECT_EQ(options.file, "F");
    EXPECT_EQ(options.size, "2097152");
    EXPECT_EQ(options.fill, false);
    EXPECT_EQ(options.mailTo, "a@b");
    EXPECT_EQ(options.directory, "x");
    EXPECT_TRUE(options.assumeYes);
    EXPECT_EQ(options.fromPart, 7);
    EXPECT_EQ(options.recoveryCount, std::nullopt);  // the Recovery setting decides
  }
}

// Sizes read with their units or not at all; a count beyond 64 bits is
// refused rather than wrapped.
TEST(CommandLineTest, SizesReadWithTheirUnitsOrAreRefused) {
  const std::pair<std::string, std::string> rows[] = {
      {"1086", "1086"},           {"10k", "10240"},
      {"1KiB", "1024"},           {"2M", "2097152"},
      {"3g", "3221225472"},       {"1GiB", "1073741824"},
      {"k", "refused"},           {"1k2k", "refused"},
      {" 5k", "refused"},         {"5kb", "refused"},
      {"5Ki", "refused"},         {"", "refused"},
      {"8589934592G", "refused"}, {"9223372036854775808", "refused"},
  };
  for (const auto& [size, expected] : rows) {
    std::optional<std::int64_t> bytes = ParseByteSize(size);
    EXPECT_EQ(bytes ? std::to_string(*bytes) : "refused", expected) << size;
  }
  for (const char* preset : {"2dd", "2HD", "fat32", "mail"}) {
    Argv line({"F", "-s", preset});
    EXPECT_EQ(ParseSplitOptions(line.argc(), line.argv()).arguments.size, preset);
  }
}

// A mailbox address is read whole or refused, and nothing read from it can
// end or add to a command sent to the server.
TEST(CommandLineTest, MailboxAddressesReadOrAreRefused) {
  struct Row {
    const char* text;
    const char* expected;  // "tls user host port mailbox", or the refusal
  };
  const Row rows[] = {
      {"imaps://fen@mail.example/INBOX", "1 fen mail.example 993 INBOX"},
      {"IMAP://fen@127.0.0.1:1143/", "0 fen 127.0.0.1 1143 INBOX"},
      {"imaps://me@example.org@[::1]:99/Lists/Parts%20In",
       "1 me@example.org ::1 99 Lists/Parts In"},
      {"imaps://fen:secret@host/INBOX",
       "a password does not belong in the address; set FENNIMAR_IMAP_PASSWORD"},
      {"imaps://host/INBOX", "no user name (USER@HOST)"},
      {"imaps://fen@host:0/INBOX", "the port is no number from 1 to 65535"},
      {"imaps://fen@host:99999/INBOX", "the port is no number from 1 to 65535"},
      {"imaps://fen@/INBOX", "no host"},
      {"imaps://fen@host/INBOX%0d%0aF9%20DELETE%20INBOX",
       "the mailbox name holds a character that cannot be sent"},
      {"imaps://f%0aen@host/INBOX", "the user name holds a character that cannot be sent"},
  };
  for (const Row& row : rows) {
    Result<ImapAddress> address = ParseImapAddress(row.text);
    std::string actual = address ? std::to_string(address->tlsFromStart) + " " + address->user +
                                       " " + address->host + " " + std::to_string(address->port) +
                                       " " + address->mailbox
                                 : address.error().Reason();
    EXPECT_EQ(actual, row.expected) << row.text;
  }
  EXPECT_TRUE(LooksLikeUrl("pop3://fen@host/INBOX"));
  EXPECT_FALSE(LooksLikeUrl("parts/DATA.Z00"));
}

}  // namespace
}  // namespace fennimar
