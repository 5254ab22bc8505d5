// The terminal front ends' command lines, read without running a command.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/split_options.h"
#include "mail/imap/imap_address.h"

namespace fennimar {
namespace {

constexpr const char* kUsage = "Usage\n";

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

TEST(CommandLineTest, SourceArgumentsReadOrEndWithTheirMessage) {
  struct Row {
    std::vector<std::string> words;
    bool takesYes;
    CommandLineEnd end;
    std::string message;  // or, for kRun, the sources joined by " "
  };
  const Row rows[] = {
      {{"a.eml", "b", "--dir", "x", "-y"}, true, CommandLineEnd::kRun, "a.eml b"},
      {{"a.eml", "-y"}, false, CommandLineEnd::kUsageError, "fennimar-cli: unknown option -y\n"},
      {{"a.eml", "-d"}, true, CommandLineEnd::kUsageError, "fennimar-cli: -d needs a value\n"},
      {{"-y"}, true, CommandLineEnd::kUsageError, ""},
      {{"a.eml", "-h", "-x"}, true, CommandLineEnd::kHelp, ""},
  };
  for (const Row& row : rows) {
    Argv line(row.words);
    auto parsed = ParseSourceArguments(line.argc(), line.argv(), kUsage, row.takesYes);
    ASSERT_EQ(parsed.end, row.end) << row.words.front();
    if (row.end != CommandLineEnd::kRun) {
      EXPECT_EQ(parsed.message, row.message + kUsage);
      continue;
    }
    EXPECT_EQ(parsed.arguments.sources, (std::vector<std::string>{"a.eml", "b"}));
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
  const Row rows[] = {
      {{"F", "-s", "2m", "--no-fill", "--mail-to", "a@b", "-d", "x", "--yes", "--from-part", "7"},
       ""},
      {{"F", "G"}, "fennimar-cli: one file at a time\n"},
      {{"F", "--size"}, "fennimar-cli: --size needs a value\n"},
      {{"F", "--mail-to"}, "fennimar-cli: --mail-to needs a value\n"},
      {{"F", "-d", ""}, "fennimar-cli: -d needs a directory\n"},
      {{"F", "--fil"}, "fennimar-cli: unknown option --fil\n"},
      {{"F", "--from-part", "3"}, "fennimar-cli: --from-part goes with --mail-to\n"},
  };
  const char* kNoPartNumber = "fennimar-cli: --from-part needs a part number from 1 to 100\n";
  for (const char* number : {"0", "101", "2x", "-1", ""}) {
    Argv line({"F", "--mail-to", "a@b", "--from-part", number});
    EXPECT_EQ(ParseSplitOptions(line.argc(), line.argv(), kUsage).message,
              kNoPartNumber + std::string(kUsage))
        << number;
  }
  for (const Row& row : rows) {
    Argv line(row.words);
    auto parsed = ParseSplitOptions(line.argc(), line.argv(), kUsage);
    if (!row.complaint.empty()) {
      EXPECT_EQ(parsed.end, CommandLineEnd::kUsageError);
      EXPECT_EQ(parsed.message, row.complaint + kUsage);
      continue;
    }
    ASSERT_EQ(parsed.end, CommandLineEnd::kRun);
    const SplitOptions& options = parsed.arguments;
    EXPECT_EQ(options.file, "F");
    EXPECT_EQ(options.size, "2m");
    EXPECT_EQ(options.fill, false);
    EXPECT_EQ(options.mailTo, "a@b");
    EXPECT_EQ(options.directory, "x");
    EXPECT_TRUE(options.assumeYes);
    EXPECT_EQ(options.fromPart, 7);
  }
}

TEST(CommandLineTest, SizeSuffixesMultiplyAndAnythingElsePassesUnchanged) {
  const std::pair<std::string, std::string> rows[] = {
      {"100k", "102400"}, {"2M", "2097152"}, {"1085", "1085"}, {"k", "k"},
      {"12x", "12x"},     {"1k2k", "1k2k"},  {" 5k", " 5k"},   {"", ""},
  };
  for (const auto& [size, bytes] : rows) EXPECT_EQ(SizeInBytes(size), bytes) << size;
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
