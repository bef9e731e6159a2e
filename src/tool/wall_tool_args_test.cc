/*
 * Feeds argument lists to ParseWallToolArgs and compares what it leaves in the command or in the
 * error. The parser gets plain vectors of strings, so these tests prepare no wall directory.
 * Accepted lists come first and show the fields and their defaults; refused lists follow in
 * tables, with their messages compared word for word. ibol has a test of its own, where most cases
 * are one good list spoilt in one place. As a list with several faults gets one message, the
 * tables also fix which fault is reported first.
 */
#include "tool/wall_tool_args.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(WallToolArgsTest, ACommandsOptionsAreTakenInAnyOrder) {
  WallToolCommand command;
  std::string error;
  // -d stands before the command, the command's own options after it in any order. "09" must come
  // out as decimal 9, which a reader taking a leading 0 for octal would not give, and the spaces
  // around the text must survive.
  ASSERT_TRUE(ParseWallToolArgs({"-d", "/var/lib/zorpy", "set", "--centre", "--colour", "09",
                                 "--text", "  spaced  ", "--author", "Sam Sysop"},
                                &command, &error))
      << error;
  EXPECT_EQ(command.kind, WallToolCommand::kSet);
  EXPECT_EQ(command.wall_dir, "/var/lib/zorpy");
  EXPECT_EQ(command.text, "  spaced  ");
  EXPECT_EQ(command.author, "Sam Sysop");
  EXPECT_EQ(command.colour, 9);
  EXPECT_TRUE(command.centred);
  EXPECT_FALSE(command.anonymous);

  WallToolCommand as_user;
  ASSERT_TRUE(ParseWallToolArgs({"--user", "bbs:doors", "-d", "wall", "clear"}, &as_user, &error))
      << error;
  EXPECT_EQ(as_user.kind, WallToolCommand::kClear);
  EXPECT_EQ(as_user.user, "bbs:doors");
  EXPECT_EQ(as_user.wall_dir, "wall");

  WallToolCommand defaults;
  // The longest text allowed, made of the last printable ASCII character. The next test refuses 79
  // characters, and also \x7f, the byte after the tilde.
  ASSERT_TRUE(ParseWallToolArgs({"set", "--text", std::string(78, '~')}, &defaults, &error));
  EXPECT_EQ(defaults.wall_dir, ".");
  EXPECT_EQ(defaults.author, kSysopAuthor);
  EXPECT_EQ(defaults.colour, 0);
  EXPECT_EQ(defaults.user, "");

  // As the other spelling has them.
  WallToolCommand spelt;
  ASSERT_TRUE(ParseWallToolArgs({"set", "--text", "x", "--color", "12", "--center"}, &spelt, &error))
      << error;
  EXPECT_EQ(spelt.colour, 12);
  EXPECT_TRUE(spelt.centred);

  // Alone, as a sysop asks a program at a shell.
  WallToolCommand help, version;
  ASSERT_TRUE(ParseWallToolArgs({"--help"}, &help, &error));
  EXPECT_EQ(help.kind, WallToolCommand::kHelp);
  ASSERT_TRUE(ParseWallToolArgs({"--version"}, &version, &error));
  EXPECT_EQ(version.kind, WallToolCommand::kVersion);

  WallToolCommand log;
  ASSERT_TRUE(ParseWallToolArgs({"log", "-n", "5"}, &log, &error));
  EXPECT_EQ(log.kind, WallToolCommand::kLog);
  EXPECT_EQ(log.lines, 5);

  WallToolCommand history;
  ASSERT_TRUE(ParseWallToolArgs({"history", "--json", "--last", "40"}, &history, &error));
  EXPECT_EQ(history.kind, WallToolCommand::kHistory);
  EXPECT_TRUE(history.json);
  EXPECT_EQ(history.last, 40);
  WallToolCommand restore;
  // Four digits are the fewest an ID may have, and the sixteen of the delete below the most.
  // Capitals are taken and folded to lower case.
  ASSERT_TRUE(ParseWallToolArgs({"-d", "w", "restore", "5F0A"}, &restore, &error));
  EXPECT_EQ(restore.kind, WallToolCommand::kRestore);
  EXPECT_EQ(restore.id, "5f0a") << "as history prints it";
  WallToolCommand remove;
  ASSERT_TRUE(ParseWallToolArgs({"delete", "0123456789abcdef"}, &remove, &error));
  EXPECT_EQ(remove.kind, WallToolCommand::kDelete);
  EXPECT_EQ(remove.id, "0123456789abcdef");
}

TEST(WallToolArgsTest, EachBadArgumentGetsItsOwnMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Lists with more than one fault pin down the order of the checks: a second --area is reported
  // although ibol still lacks its address, origin and board, and an empty -d before the missing
  // command. A bare word after history counts as an unknown option, while after delete it is the
  // ID.
  const Case cases[] = {
      {{}, "no command given"},
      {{"-d", "wall"}, "no command given"},
      {{"-d", ""}, "-d needs a directory"},
      {{"--user"}, "--user needs a value"},
      {{"--user", "", "show"}, "--user needs USER or USER:GROUP"},
      {{"--user", "a", "--user", "b", "show"}, "--user given twice"},
      {{"-d", "a", "-d", "b", "show"}, "-d given twice"},
      {{"set", "--text", "a", "--text", "b"}, "--text given twice"},
      {{"set", "--text", "a", "--anonymous", "--anonymous"}, "--anonymous given twice"},
      {{"set", "--text", "a", "--colour", "3", "--color", "4"}, "--colour and --color both given"},
      {{"set", "--text", "a", "--center", "--center"}, "--center given twice"},
      {{"set", "--text", "a", "--color", "16"}, "--color needs a number from 1 to 15"},
      {{"log", "-n", "3", "-n", "4"}, "-n given twice"},
      {{"history", "--json", "--json"}, "--json given twice"},
      {{"show", "--plain", "--plain"}, "--plain given twice"},
      {{"ibol", "--area", "a", "--area", "b"}, "--area given twice"},
      {{"--help", "show"}, "unknown command \"--help\""},
      {{"show", "--version"}, "unknown option \"--version\" for show"},
      {{"show", "--user", "bbs"}, "unknown option \"--user\" for show"},
      {{"sets"}, "unknown command \"sets\""},
      {{"set"}, "set needs --text"},
      {{"set", "--author", "x"}, "set needs --text"},
      {{"set", "--text", std::string(79, 'x')}, "the text must be 1 to 78 characters"},
      {{"set", "--text", "a\x7f"}, "the text must be printable ASCII (space to tilde)"},
      {{"set", "--text", "a", "--colour", "-1"}, "--colour needs a number from 1 to 15"},
      {{"set", "--text", "a", "--colour"}, "--colour needs a value"},
      {{"set", "--text", "a", "--anonymous", "--author", "b"},
       "--author and --anonymous exclude each other"},
      {{"set", "--text", "a", "--author", "\xe9"},
       "the author must be 1 to 78 characters of printable ASCII"},
      {{"show", "-n", "3"}, "unknown option \"-n\" for show"},
      {{"log", "-n", "3 "}, "-n needs a number from 1 to 100000"},
      {{"history", "--last", "0"}, "--last needs a number from 1 to 100000"},
      {{"history", "--last"}, "--last needs a value"},
      {{"history", "5f0a"}, "unknown option \"5f0a\" for history"},
      {{"delete"}, "delete needs the ID of a record"},
      {{"restore", "--json"}, "unknown option \"--json\" for restore"},
      {{"delete", "5f0"}, "the ID must be 4 to 16 hex digits, as history shows them"},
      {{"delete", "0123456789abcdef0"}, "the ID must be 4 to 16 hex digits, as history shows them"},
      {{"delete", "5f0g"}, "the ID must be 4 to 16 hex digits, as history shows them"},
      {{"delete", "5f0a", "5f0b"}, "delete takes one ID"},
      // Found by the fuzz target: an argument's own line ends and codes are
      // shown, so the message stays one line.
      {{"-d\n\xd1var"}, "unknown command \"-d\\x0a\\xd1var\""},
      {{"show", "\x1b[2J\\"}, "unknown option \"\\x1b[2J\\x5c\" for show"},
  };
  // A new command and error for each case, so that nothing left by one case can pass or spoil the
  // next.
  for (const Case& c : cases) {
    WallToolCommand command;
    std::string error;
    EXPECT_FALSE(ParseWallToolArgs(c.args, &command, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(WallToolArgsTest, IbolNeedsTheAreaTheAddressTheOriginAndTheBoard) {
  WallToolCommand command;
  std::string error;
  ASSERT_TRUE(ParseWallToolArgs({"-d", "/var/lib/zorpy", "ibol", "--board", "Zorpy Board",
                                 "--origin", "Zorpy Board, Springfield", "--address",
                                 "21:1/100.2", "--area", "/var/spool/ftn/msg/fsx_dat"},
                                &command, &error))
      << error;
  EXPECT_EQ(command.kind, WallToolCommand::kIbol);
  EXPECT_EQ(command.wall_dir, "/var/lib/zorpy");
  EXPECT_EQ(command.area, "/var/spool/ftn/msg/fsx_dat");
  EXPECT_EQ(command.address, (FtnAddress{21, 1, 100, 2}));
  EXPECT_EQ(command.origin, "Zorpy Board, Springfield");
  EXPECT_EQ(command.board, "Zorpy Board");

  // " * Origin: " and " (21:1/100)" leave 57 characters of a 79-character line.
  const std::vector<std::string> good = {"ibol", "--area", "a", "--address", "21:1/100",
                                         "--origin", std::string(57, 'o'), "--board", "B"};
  // The command still holds the area, address, origin and board of the first parse. Parsing into
  // it again must succeed, so a repeated option is judged by the argument list and not by fields
  // already filled.
  ASSERT_TRUE(ParseWallToolArgs(good, &command, &error)) << error;
  // Copies good and replaces one argument. The option names sit at places 1, 3, 5 and 7 and their
  // values at 2, 4, 6 and 8, so with(4, ...) changes the address alone.
  auto with = [&](size_t at, std::string value) {
    std::vector<std::string> args = good;
    args[at] = std::move(value);
    return args;
  };
  // `at` must be the place of an option's name, as the value after it is erased too: without(3)
  // drops --address and 21:1/100 and leaves seven of the nine arguments. The casts give the signed
  // offset that iterator arithmetic takes.
  auto without = [&](size_t at) {
    std::vector<std::string> args = good;
    args.erase(args.begin() + static_cast<long>(at), args.begin() + static_cast<long>(at) + 2);
    return args;
  };
  const std::string kAddress = "ibol needs --address ZONE:NET/NODE[.POINT], such as 21:1/100";
  const std::string kOrigin = "--origin must be 1 to 57 characters of printable ASCII";
  const std::string kBoard = "--board must be 1 to 35 characters of printable ASCII";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A missing option and a bad value share one message. The lengths lie one past their limits, 58
  // for the origin with this address and 36 for the board. In the two short ibol lists the fault
  // at hand is reported ahead of the options still missing.
  const Case cases[] = {
      {without(1), "ibol needs --area, the echo area's directory"},
      {with(2, ""), "ibol needs --area, the echo area's directory"},
      {without(3), kAddress},
      {with(4, "21:1/100@fsxnet"), kAddress},
      {with(4, "1/100"), kAddress},
      {with(4, "0:1/100"), kAddress},
      {with(4, "21:1/65535"), kAddress},
      {without(5), kOrigin},
      {with(6, std::string(58, 'o')), kOrigin},
      {with(6, "caf\xc3\xa9"), kOrigin},
      {with(6, "new\nline"), kOrigin},
      {without(7), kBoard},
      {with(8, std::string(36, 'b')), kBoard},
      {with(8, "\x1b[2J"), kBoard},
      {{"ibol", "--area"}, "--area needs a value"},
      {{"ibol", "--text", "x"}, "unknown option \"--text\" for ibol"},
      {{"set", "--text", "x", "--area", "a"}, "unknown option \"--area\" for set"},
  };
  for (const Case& c : cases) {
    WallToolCommand fresh;
    // error is one string for all the cases here and still holds the message before, so the parser
    // has to overwrite it and not append to it.
    EXPECT_FALSE(ParseWallToolArgs(c.args, &fresh, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace zorpy
