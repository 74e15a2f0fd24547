// A native port's command line built from setups: the network role of every
// connection, the game settings, the -warp that the extra parameters or the
// game's own arguments replace, and the numbers and peers that refuse the run.
#include <gtest/gtest.h>

#include <string>

#include "launch.h"
#include "store.h"

namespace {

using namespace setupmgr;

// Feeds setups and port and peer texts to BuildNativeArgs and compares the whole outcome with one
// expected line. The port and peer go in as plain strings, so no environment variable has to be
// set. With builds each setup as a change to the defaults, Joined flattens the argument list, and
// the loop in the Table test decides from Refusal whether a case's Line is held against the
// arguments or the refusal. A second test covers the length limits of the peer and of the refusal
// line.
struct NativeCase {
    const char* Name;
    SetupRecord Setup;
    std::string Port;  // QUOMEL_PORT
    std::string Peer;  // QUOMEL_PEER
    bool OwnWarp;      // HANGAR_GAME's own arguments hold a -warp
    std::string Line;  // the arguments joined by one blank, or the refusal line
};

// Takes any callable that accepts a SetupRecord&. Since the defaults are filled in first, a case
// names only the fields it departs in, and an empty lambda gives the plain default setup.
template <typename Change>
SetupRecord With(Change change) {
    SetupRecord s{};
    NewSetup(s);  // AnswerCall, skill 3, DEFAULT.CFG, cooperative, normal monsters, E1L1
    change(s);
    return s;
}

// Reads only the first Count items, so a result with Count 0 gives an empty string.
std::string Joined(const NativeArgs& args) {
    std::string line;
    for (int i = 0; i < args.Count; ++i) {
        if (i != 0) line += ' ';
        line += args.Items[i];  // appends: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::string at -O3
    }
    return line;
}

TEST(BuildNativeArgsTest, Table) {
    // Ends in a blank so that a case can append its port directly. With an empty Port the cases
    // expect 2323.
    const std::string host = "-privateserver -nodes 2 -port ";
    // Starts with a blank because it follows a port or a peer address. Cases that change the
    // skill, config, game type, monsters or warp spell out their own tail instead.
    const std::string rest = " -skill 3 -config DEFAULT.CFG -warp 1 1";
    // Whole lines are compared, so the order counts too: role, skill, config, game type, monsters,
    // warp, loadgame, then the extra parameters.
    const NativeCase cases[] = {
        {"AnswerCallHosts", With([](SetupRecord&) {}), "", "", false, host + "2323" + rest},
        {"AnswerCallIgnoresPeer", With([](SetupRecord&) {}), "2400", "10.0.0.5", false, host + "2400" + rest},
        {"NullModemHostsWithoutPeer", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "", false,
         host + "2323" + rest},
        {"AlreadyConnectedJoinsPeer", With([](SetupRecord& s) { s.Connection = AlreadyConnected; }), "", "peer.lan:2400",
         false, "-connect peer.lan:2400" + rest},
        {"PeerAloneGetsThePort", With([](SetupRecord& s) { s.Connection = NullModem; }), "2500", "127.0.0.1", false,
         "-connect 127.0.0.1:2500" + rest},
        {"UnknownConnectionIsACable", With([](SetupRecord& s) { s.Connection = 9; }), "", "", false,
         host + "2323" + rest},
        {"DialOutJoinsTheNumber",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // The number brings its own port, so the 2323 used elsewhere for an empty Port must
             // not appear.
             s.DialNumber.Assign("10.0.0.5:2399");
         }),
         "", "", false, "-connect 10.0.0.5:2399" + rest},
        {"DialOutHostAloneGetsThePort",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // The port comes from Port here, and the peer other:1 must leave no trace: a dialled
             // setup takes its host from the number alone.
             s.DialNumber.Assign("doom.example.org");
         }),
         "2401", "other:1", false, "-connect doom.example.org:2401" + rest},
        {"EverySetting",
         With([](SetupRecord& s) {
             s.Skill = 5;
             s.GameConfig.Assign("DM.CFG");
             s.GameType = Deathmatch;
             s.Monsters = NoMonsters;
             s.Episode = 2;
             s.StartLevel = 5;
             // Slots count from 1 in the setup and from 0 on the command line, so 6 becomes
             // -loadgame 5. The default 0 means no saved game and adds no argument.
             s.SaveSlot = 6;
             // The leading, doubled and trailing blanks must not produce empty arguments, which
             // Joined would show as extra blanks.
             s.ExtraArgs.Assign("  -file  MAPS.WAD -timer 10 ");
         }),
         "", "", false,
         host + "2323 -skill 5 -config DM.CFG -deathmatch -nomonsters -warp 2 5 -loadgame 5 -file MAPS.WAD -timer 10"},
        {"Respawn", With([](SetupRecord& s) { s.Monsters = RespawningMonsters; }), "", "", false,
         host + "2323 -skill 3 -config DEFAULT.CFG -respawn -warp 1 1"},
        {"FirstSaveSlotIsZero", With([](SetupRecord& s) { s.SaveSlot = 1; }), "", "", false,
         host + "2323" + rest + " -loadgame 0"},
        {"WarpInExtraParametersReplacesTheSetups",
         With([](SetupRecord& s) {
             // Level 7 differs from the default, so a leftover -warp 1 7 would show. The
             // upper-case -WARP also proves that the match ignores case while the text is passed
             // on as typed.
             s.StartLevel = 7;
             s.ExtraArgs.Assign("-WARP 15 -file D2.WAD");
         }),
         "", "", false, host + "2323 -skill 3 -config DEFAULT.CFG -WARP 15 -file D2.WAD"},
        {"WarpInTheGamesOwnArguments", With([](SetupRecord& s) { s.StartLevel = 7; }), "", "", true,
         host + "2323 -skill 3 -config DEFAULT.CFG"},
        {"WarpAsPartOfAWordIsNone", With([](SetupRecord& s) { s.ExtraArgs.Assign("-warpx"); }), "", "", false,
         host + "2323" + rest + " -warpx"},
        {"EmptyConfigLeftOut", With([](SetupRecord& s) { s.GameConfig.Assign(""); }), "", "", false,
         host + "2323 -skill 3 -warp 1 1"},
        // Refused: one line, no arguments.
        {"PhoneNumber",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // Digits alone are refused even without a port, unlike the name doom.example.org
             // above.
             s.DialNumber.Assign("5551234");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"5551234\""},
        {"EmptyNumber", With([](SetupRecord& s) { s.Connection = DialOut; }), "", "", false,
         "Not run: the number to dial is not host[:port]: \"\""},
        {"NumberWithBadPort",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // One above the highest TCP port, 65535.
             s.DialNumber.Assign("host:65536");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"host:65536\""},
        {"NumberWithBlank",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // The port 2 is in range here; it is the blank in the host part that refuses the
             // number.
             s.DialNumber.Assign("host -x:2");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"host -x:2\""},
        {"AddressPartTooLarge",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             // Four numeric parts are held to the range of an IPv4 address, where 255 is the
             // highest value, and do not pass as a host name made of digits.
             s.DialNumber.Assign("10.0.0.256");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"10.0.0.256\""},
        {"PeerWithControlCharacter", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "a\x1b[2J:1", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"a?[2J:1\""},
        {"PeerEmptyPort", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "host:", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"host:\""},
        {"PeerHyphenAtLabelEnd", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "-host", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"-host\""},
        {"BadPortVariable", With([](SetupRecord&) {}), "0", "", false,
         "Not run: QUOMEL_PORT is not a TCP port 1 to 65535: \"0\""},
        {"PortVariableNotANumber", With([](SetupRecord&) {}), "23x", "", false,
         "Not run: QUOMEL_PORT is not a TCP port 1 to 65535: \"23x\""},
    };
    for (const NativeCase& c : cases) {
        NativeArgs args{};
        BuildNativeArgs(c.Setup, c.Port, c.Peer, c.OwnWarp, args);
        // An empty Refusal means the arguments were built. No separate flag is needed in the
        // table: a case that lands in the wrong branch compares a refusal with an argument line
        // and fails.
        if (args.Refusal[0] != '\0') {
            // The quoted text is compared as well, so the escape byte in PeerWithControlCharacter
            // has to come out as a question mark.
            EXPECT_EQ(std::string(args.Refusal), c.Line) << c.Name;
            EXPECT_EQ(args.Count, 0) << c.Name;
        } else {
            EXPECT_EQ(Joined(args), c.Line) << c.Name;
        }
    }
}

// A long peer fills the refusal line up to 79 characters with its closing quote;
// the longest host name a peer may hold is joined whole to the port.
TEST(BuildNativeArgsTest, LongPeers) {
    SetupRecord s{};
    NewSetup(s);
    s.Connection = NullModem;
    NativeArgs args{};
    const std::string longPeer(300, 'x');
    BuildNativeArgs(s, "", longPeer, false, args);
    const std::string refusal = args.Refusal;
    EXPECT_EQ(refusal.size(), 79u);
    // The text up to the opening quote takes 42 characters and the closing quote one, which leaves
    // 36 of the 300 x's within the 79.
    EXPECT_EQ(refusal.substr(0, 42), "Not run: QUOMEL_PEER is not host[:port]: \"");
    EXPECT_EQ(refusal.back(), '"');

    std::string host;
    // Each round adds a label of 62 letters and a dot, 63 characters, so four rounds give 252 and
    // the final e makes 253.
    for (int i = 0; i < 4; ++i) host += std::string(62, 'a' + i) + ".";
    host += "e";  // 253 characters
    ASSERT_EQ(host.size(), HostLimit);
    BuildNativeArgs(s, "65535", host, false, args);
    // The same args held a refusal from the call before, so this also requires BuildNativeArgs to
    // clear it. Stopping here keeps the next line from reading an item that was not built.
    ASSERT_EQ(args.Refusal[0], '\0') << args.Refusal;
    EXPECT_EQ(std::string(args.Items[1]), host + ":65535");
    // The last label grows only to "ef", so it is the total of 254 characters, not a label's
    // length, that brings the refusal.
    BuildNativeArgs(s, "65535", host + "f", false, args);
    EXPECT_NE(args.Refusal[0], '\0');
}

}  // namespace
