/*
 * Checks ParseBank, which turns the text of a sound bank into BankData: buses, sounds, and events
 * that hold play and stop actions. One test reads a full bank and follows names as they become
 * hashed ids or indices into the sound list. The others feed it faulty or oversized text and
 * expect a BankError, which carries the line number and a message.
 */
#include "sound/engine/soundbank.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {
namespace {

TEST(SoundBankTest, ReadsBusesSoundsEventsAndTheirActions) {
  BankData bank = ParseBank(
      "# a comment line\n"
      "bus master volume=Volume_Main\n"
      "bus effects parent=master volume=0xDAFAFC77   # trailing comment\n"
      "sound jump \"media/jump one.wav\"\n"
      "sound theme media/theme.ogg stream\n"
      "sound boss media/boss.flac stream\n"
      "\n"
      "event Play_Jump\n"
      "  play jump theme bus=effects volume=0.5 volume_random=0.1 pitch=1.5 pitch_random=0.2\n"
      "event Play_Music\n"
      "  play theme bus=music loop state=Music fade=2.5\n"
      "  when 17 boss\n"
      "  stop Play_Jump\n"
      "event 0x42E1F7A9\n"
      "  play jump\n"
      "event 1234\n"
      "  play jump\n");
  ASSERT_EQ(bank.buses.size(), 2u);
  // A volume parameter given by name is hashed without regard to case, while one written in hex,
  // as on the effects bus, is taken as the id itself.
  EXPECT_EQ(bank.buses[0].volumeParameter, 0xDF59D459u);
  EXPECT_EQ(bank.buses[1].parent, "master");
  EXPECT_EQ(bank.buses[1].volumeParameter, 0xDAFAFC77u);
  ASSERT_EQ(bank.sounds.size(), 3u);
  EXPECT_EQ(bank.sounds[0].file, "media/jump one.wav");
  EXPECT_FALSE(bank.sounds[0].stream);
  EXPECT_TRUE(bank.sounds[1].stream);

  ASSERT_EQ(bank.events.size(), 4u);
  EXPECT_EQ(bank.events[0].id, GetIDFromString("Play_Jump"));
  // A numeric name is the event's id itself.
  EXPECT_EQ(bank.events[2].id, 0x42E1F7A9u);
  EXPECT_EQ(bank.events[3].id, 1234u);
  const BankAction& jump = bank.events[0].actions.at(0);
  // Sounds are stored as indices into bank.sounds in order of definition: jump is 0, theme is 1
  // and boss, used by the 'when' line below, is 2.
  EXPECT_EQ(jump.sounds, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(jump.bus, "effects");
  EXPECT_FLOAT_EQ(jump.volume, 0.5f);
  EXPECT_FLOAT_EQ(jump.volumeRandom, 0.1f);
  EXPECT_FLOAT_EQ(jump.pitch, 1.5f);
  EXPECT_FLOAT_EQ(jump.pitchRandom, 0.2f);
  EXPECT_FALSE(jump.loop);
  EXPECT_EQ(jump.line, 9);

  const auto& music = bank.events[1].actions;
  // The 'when' line joins the play above it as a case instead of becoming an action, which leaves
  // two: the play and the stop. The play's bus, music, is not declared in this text, and parsing
  // still succeeds.
  ASSERT_EQ(music.size(), 2u);
  EXPECT_TRUE(music[0].loop);
  EXPECT_EQ(music[0].selector, Selector::kState);
  EXPECT_EQ(music[0].group, GetIDFromString("Music"));
  EXPECT_FLOAT_EQ(music[0].fadeSeconds, 2.5f);
  ASSERT_EQ(music[0].cases.size(), 1u);
  EXPECT_EQ(music[0].cases[0].value, 17u);
  EXPECT_EQ(music[0].cases[0].sounds, (std::vector<std::size_t>{2}));
  EXPECT_EQ(music[1].kind, BankAction::Kind::kStop);
  EXPECT_EQ(music[1].stopEvent, GetIDFromString("Play_Jump"));
}

TEST(SoundBankTest, AFaultNamesItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  const std::string sound = "sound a a.wav\n";
  // A play that lacks both sounds and 'when' lines is reported at the play's own line. Pitch 0.3
  // with a random part of 0.5 could reach -0.2, hence the lower limit fault. The last case passes
  // its length, 15, because the text contains a null byte that would otherwise end the string
  // early.
  for (const Case& c : std::initializer_list<Case>{
           {"\n\nmusic x\n", 3, "unknown statement 'music'"},
           {"bus\n", 1, "'bus' needs a name"},
           {"bus a\nbus a\n", 2, "bus 'a' is defined twice"},
           {"bus a parent=a\n", 1, "bus 'a' is its own parent"},
           {"bus a colour=red\n", 1, "unexpected 'colour=red' in a bus"},
           {"sound a\n", 1, "'sound' needs a file"},
           {sound + sound, 2, "sound 'a' is defined twice"},
           {"sound a \"a.wav\n", 1, "a quote is not closed"},
           {"sound a a.wav stream stream\n", 1, "'stream' is given twice"},
           {"play a\n", 1, "'play' outside an event"},
           {sound + "event E\nplay\n", 3, "a play needs a sound"},
           {sound + "event E\nplay b\n", 3, "sound 'b' is not defined in this bank"},
           {sound + "event E\nplay a volume=2\n", 3, "'volume' must lie between"},
           {sound + "event E\nplay a volume=nan\n", 3, "'volume' needs a number, not 'nan'"},
           {sound + "event E\nplay a volume=0.5 volume=0.5\n", 3, "'volume' is given twice"},
           {sound + "event E\nplay a pitch=0.3 pitch_random=0.5\n", 3, "falls below 0.25"},
           {sound + "event E\nplay a state=S switch=T\n", 3, "either state= or switch="},
           {sound + "event E\nplay state=S\n", 3, "a play needs a sound or 'when' lines"},
           {sound + "event E\nplay a state=S\nwhen x a\nwhen x a\n", 5, "already has its sounds"},
           {sound + "event E\nplay a state=S\nwhen x\n", 4, "'when' needs a sound"},
           {sound + "event E\nevent e\n", 3, "event 'e' has the id of event 'E' (line 2)"},
           {sound + "event E extra\n", 2, "unexpected 'extra' in an event"},
           {"event E\nstop\n", 2, "'stop' needs an event"},
           {"=x\n", 1, "'=x' has no name before '='"},
           {std::string("sound a a\0.wav\n", 15), 1, "control character in the text"},
       }) {
    SCOPED_TRACE(c.text);
    try {
      ParseBank(c.text);
      // Reached only if ParseBank returns normally; the failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "no fault found";
    } catch (const BankError& error) {
      EXPECT_EQ(error.Line(), c.line);
      // The table holds just a fragment of the message, so the wording around it may change
      // freely.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(SoundBankTest, RefusesAnOversizedBank) {
  // A single long comment would be valid text at a smaller size, so only the length can cause the
  // error.
  std::string huge(kMaxBankBytes + 1, '#');
  EXPECT_THROW(ParseBank(huge), BankError);
}

}  // namespace
}  // namespace vantorq::soundengine
