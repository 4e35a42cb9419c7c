// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "decoding/record_collector.h"
#include "decoding/record_limit.h"
#include "decoding/telemetry_loading.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Every collector and load in these tests reads numbers with '.' as the decimal point.
constexpr NumberFormat kDot{'.'};
using Kind = RecordRange::Kind;

// Marked line n carries n in channel 0 and 7 n in channel 1, with chatter between.
std::string Frames(int from, int to) {
  // Each n gives two lines, a chatter line and a marked one, so Frames(1, 40) is 80 lines, of
  // which 40 are marked.
  std::string text;
  for (int n = from; n <= to; ++n) {
    text += "AOS el 12\r\nSYS " + std::to_string(n) + " " + std::to_string(7 * n) + "\r\n";
  }
  return text;
}

// The stream is a temporary opened in append mode, so it is flushed and closed by the end of the
// statement, and the bytes are in the file before the next readAppended looks.
void AppendBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The store holds marked lines first..first+count-1, in order.
void ExpectShows(const RecordStore& store, int first, int count, const std::string& where) {
  // Slots are numbered from 1; slot k must hold marked line first + k - 1, in both channels.
  ASSERT_EQ(store.recordCount, count) << where;
  for (int slot = 1; slot <= count; ++slot) {
    ASSERT_EQ(store.slot(slot).value[0], first + slot - 1) << where << ", slot " << slot;
    ASSERT_EQ(store.slot(slot).value[1], 7 * (first + slot - 1)) << where << ", slot " << slot;
  }
}

TEST(RecordRange, KeepsTheChosenThousandAndCountsTheRest) {
  const struct {
    const char* name;
    int marked;
    RecordRange range;
    int firstShown;
    int shown;
  } cases[] = {
      {"first of many", 2500, {Kind::First, 1}, 1, 1000},
      {"last of many", 2500, {Kind::Last, 1}, 1501, 1000},
      {"last, one more than fits", 1001, {Kind::Last, 1}, 2, 1000},
      {"last of few", 300, {Kind::Last, 1}, 1, 300},
      {"from the middle", 2500, {Kind::From, 1001}, 1001, 1000},
      {"from near the end", 2500, {Kind::From, 2401}, 2401, 100},
      {"from the last line", 2500, {Kind::From, 2500}, 2500, 1},
      {"from beyond the end", 2500, {Kind::From, 2501}, 2501, 0},
      {"from 1 is the first", 2500, {Kind::From, 1}, 1, 1000},
      {"from 0 is taken as from 1", 2500, {Kind::From, 0}, 1, 1000},
  };
  // The three piece sizes are 7 bytes, a typical read, and the whole capture in one feed; each
  // must give the same store.
  for (const auto& c : cases) {
    const std::string capture = Frames(1, c.marked);
    // Pieces of odd sizes, so that lines are cut everywhere between two feeds.
    for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}, capture.size()}) {
      RecordStore store;
      RecordCollector collector(store, kDot, c.range);
      for (std::size_t at = 0; at < capture.size(); at += piece) {
        collector.feed(std::string_view(capture).substr(at, piece));
      }
      collector.finish();
      // Feeding and finish only stage records; the store changes at commit.
      EXPECT_EQ(store.recordCount, 0) << c.name << ": nothing shows before the commit";
      collector.commit();
      ExpectShows(store, c.firstShown, c.shown, c.name);
      const LoadOutcome outcome = collector.outcome();
      // Every marked line is counted whether shown or not: for "last of many", notKept is 2500 -
      // 1000 = 1500.
      EXPECT_EQ(outcome.markedLines, c.marked) << c.name;
      EXPECT_EQ(outcome.notKept, c.marked - c.shown) << c.name;
      EXPECT_EQ(outcome.firstKept, c.firstShown) << c.name;
    }
  }
}

// Committing between pieces, as following a capture does, shows at every commit what one
// load of the text so far would show.
TEST(RecordRange, CommitsWhileTheTextGrowsShowWhatOneLoadWould) {
  // With 2300 marked lines, the window fills and then slides for Last, and From 700 runs past a
  // full window.
  const std::string text = Frames(1, 2300);
  for (const RecordRange range :
       {RecordRange{Kind::First, 1}, RecordRange{Kind::Last, 1}, RecordRange{Kind::From, 700}}) {
    RecordStore growing;
    RecordCollector follower(growing, kDot, range);
    for (std::size_t at = 0; at < text.size();) {
      // The piece size is 1 + (at * 7919) % 3001: 1 byte at offset 0, then 1 + 1917 = 1918 bytes
      // at offset 1.
      const std::size_t piece = 1 + (at * 7919) % 3001;  // ragged, up to some 100 lines
      follower.feed(std::string_view(text).substr(at, piece));
      at += piece;
      follower.commit();

      // The text up to its last line end, the part a follower has seen whole.
      const std::string seen = text.substr(0, std::min(at, text.size()));
      const std::string whole = seen.substr(0, seen.rfind('\n') + 1);
      RecordStore once;
      RecordCollector single(once, kDot, range);
      single.feed(whole);
      single.commit();
      const std::string where = "range " + std::to_string(static_cast<int>(range.kind)) +
                                " after " + std::to_string(at) + " bytes";
      ASSERT_EQ(growing.recordCount, once.recordCount) << where;
      // The follower's values are checked against the single load's firstKept, so both where the
      // window starts and what it holds must agree.
      ExpectShows(growing, static_cast<int>(single.outcome().firstKept), once.recordCount, where);
      ASSERT_EQ(follower.outcome().notKept, single.outcome().notKept) << where;
    }
  }
}

TEST(RecordRange, TheNewestAreDecodedOverTheirSlotWhileTheyFitAndCountOnlyTheShownFields) {
  RecordStore store;
  // An earlier load leaves 5 in channel 1 of every slot.
  std::string earlier;
  // This fills every slot with 0 and 5, so a field that fails to decode can be seen keeping the
  // old 5.
  for (int i = 0; i < MAX_RECORDS; ++i) earlier += "SYS 0 5\r\n";
  LoadPastedText(store, earlier, kDot);

  RecordCollector few(store, kDot, {Kind::Last, 1});
  // X cannot be read in channel 1, so one failed field is counted and slot 1 keeps the earlier 5.
  few.feed("SYS 1 X\r\nSYS 2 3\r\n");
  few.commit();
  EXPECT_EQ(store.slot(1).value[1], 5) << "as the first 1000 do, a bad field keeps the slot's";
  EXPECT_EQ(few.outcome().failedFields, 1);

  // 1000 lines with a bad field, then 1000 good ones: the bad ones slid out of the window.
  RecordCollector many(store, kDot, {Kind::Last, 1});
  // Bad lines all lie in the window, so each of them counts. Each good line pushes one bad line
  // out of the window, and its failed field stops counting: after MAX_RECORDS - 1 good lines one
  // remains, and after the last none do. The bad lines left the window, so all of them are
  // notKept.
  for (int i = 0; i < MAX_RECORDS; ++i) many.feed("SYS 1 X\r\n");
  EXPECT_EQ(many.outcome().failedFields, MAX_RECORDS);
  for (int i = 0; i < MAX_RECORDS - 1; ++i) many.feed("SYS 2 4\r\n");
  EXPECT_EQ(many.outcome().failedFields, 1);
  many.feed("SYS 2 4\r\n");
  EXPECT_EQ(many.outcome().failedFields, 0);
  EXPECT_EQ(many.outcome().notKept, MAX_RECORDS);
}

// Each test gets its own temporary directory, with its log path and an empty store.
class FollowedLog : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("pass.txt");
  RecordStore store;
};

TEST_F(FollowedLog, ReadsOnlyWhatIsAppendedAndHoldsAnUnendedLastLine) {
  // The last line has no line end, so following holds it back and the store shows only three
  // records.
  WriteBytes(path, Frames(1, 3) + "SYS 4 2");
  LogFileLoad load(store, kDot);
  load.follow();
  ASSERT_FALSE(load.open(path));
  ASSERT_TRUE(load.commit().ok());
  ExpectShows(store, 1, 3, "a last line without its end waits");
  EXPECT_TRUE(load.waitsForLineEnd());
  // Nothing new was appended, so the held line is not read again.
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::None);

  // The appended "8\r\n" ends the held line as "SYS 4 28", which is 4 and 7 × 4, as Frames would
  // write it.
  AppendBytes(path, "8\r\n" + Frames(5, 6));
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::Appended);
  ExpectShows(store, 1, 6, "the held line took its end");
  EXPECT_FALSE(load.waitsForLineEnd());
  EXPECT_EQ(load.bytesRead(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
  EXPECT_EQ(load.outcome().markedLines, 6);

  // Piece by piece, each read ends where the file ends.
  const std::string more = Frames(7, 40);
  for (std::size_t at = 0; at < more.size(); at += 50) {
    AppendBytes(path, more.substr(at, 50));
    EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::Appended);
    EXPECT_EQ(load.bytesRead(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
  }
  ExpectShows(store, 1, 40, "after appends of 50 bytes");
  // 6 lines from Frames(1, 3), 1 for "SYS 4 28", 4 from Frames(5, 6) and 68 from Frames(7, 40)
  // make 79.
  EXPECT_EQ(load.outcome().linesRead, 79);

  // The read takes in the new bytes, but the line has no end, so the store stays at 40.
  AppendBytes(path, "SYS 41 287");
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::Appended);
  EXPECT_EQ(store.recordCount, 40);
  // Stopping takes the held line as record 41 even without its end. Its value 287 touches the end
  // and is taken as missing, so the text stops at "SYS 41" and only channel 0 is set. After that,
  // nothing more is read.
  EXPECT_EQ(load.stopFollowing().markedLines, 41);
  ASSERT_EQ(store.recordCount, 41) << "stopping takes the unended line";
  EXPECT_EQ(store.slot(40).value[1], 7 * 40);
  EXPECT_EQ(store.slot(41).sysText, "SYS 41") << "the field the end touches may be cut: missing";
  EXPECT_EQ(store.slot(41).value[0], 41);
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::None);
}

TEST_F(FollowedLog, ALargeAppendIsReadInBoundedSteps) {
  WriteBytes(path, Frames(1, 1));
  LogFileLoad load(store, kDot, {Kind::Last, 1});
  load.follow();
  ASSERT_FALSE(load.open(path));
  ASSERT_TRUE(load.commit().ok());
  AppendBytes(path, Frames(2, 3000));
  int steps = 0;
  do {
    // Each call is given a bound, and moreAppended says whether appended bytes are still unread,
    // so the loop runs until the file's end is reached.
    ASSERT_EQ(load.readAppended(1000), LogFileLoad::Growth::Appended);
    ++steps;
  } while (load.moreAppended());
  EXPECT_GT(steps, 50);
  // Last over 3000 marked lines keeps 2001 to 3000.
  ExpectShows(store, 2001, 1000, "the window slid to the newest");
  EXPECT_EQ(load.bytesRead(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The window reads appends on a worker and commits them on its own thread: a staged read
// leaves the store as it is until the commit.
TEST_F(FollowedLog, AStagedReadReachesTheStoreOnlyWhenCommitted) {
  WriteBytes(path, Frames(1, 3));
  LogFileLoad load(store, kDot, {Kind::Last, 1});
  load.follow();
  ASSERT_FALSE(load.open(path));
  ASSERT_TRUE(load.commit().ok());
  // A copy of the store is taken before the staged read, so every slot, even those past
  // recordCount, can be checked for being left as it was.
  const RecordStore before = store;
  AppendBytes(path, Frames(4, 1200));
  ASSERT_EQ(load.readAppendedStaged(), LogFileLoad::Growth::Appended);
  EXPECT_EQ(store.recordCount, 3);
  for (int n = 1; n <= MAX_RECORDS; ++n) {
    ASSERT_EQ(store.slot(n).value, before.slot(n).value) << "slot " << n;
  }
  load.commitAppended();
  // Last over 1200 marked lines keeps 201 to 1200, shown only after commitAppended.
  ExpectShows(store, 201, 1000, "the window slid to the newest once committed");
}

TEST_F(FollowedLog, AShrunkOrReplacedFileIsToBeLoadedAgain) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"truncated", [](const std::string& p) { std::filesystem::resize_file(p, 10); }},
      {"emptied and regrown shorter", [](const std::string& p) { WriteBytes(p, Frames(1, 2)); }},
      {"replaced by rename",
       [](const std::string& p) {
         WriteBytes(p + ".new", Frames(1, 9));
         std::filesystem::rename(p + ".new", p);
       }},
  };
  for (const auto& c : cases) {
    WriteBytes(path, Frames(1, 5));
    LogFileLoad load(store, kDot);
    load.follow();
    ASSERT_FALSE(load.open(path));
    ASSERT_TRUE(load.commit().ok());
    c.change(path);
    // A file that shrank, was rewritten shorter or was replaced asks for a new load. The store
    // keeps the five records already shown.
    EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::Restart) << c.name;
    ExpectShows(store, 1, 5, std::string(c.name) + ": the records stay until loaded again");
  }

  // Between a removal and the next file under the name, there is nothing to read.
  WriteBytes(path, Frames(1, 5));
  LogFileLoad load(store, kDot);
  load.follow();
  ASSERT_FALSE(load.open(path));
  ASSERT_TRUE(load.commit().ok());
  // A removed file is not a Restart, only nothing to read. A new file under the name then is one.
  std::filesystem::remove(path);
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::None);
  WriteBytes(path, Frames(1, 8));
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::Restart);
}

TEST_F(FollowedLog, ALoadThatDoesNotFollowTakesTheUnendedLineAndStops) {
  // Not following, the unended last line is decoded at open. The blank after 21 marks that field
  // as whole, so record 3 gets 21.
  WriteBytes(path, Frames(1, 2) + "SYS 3 21 ");
  LogFileLoad load(store, kDot);
  ASSERT_FALSE(load.open(path));
  ASSERT_TRUE(load.commit().ok());
  ExpectShows(store, 1, 3, "not following, a blank after the last field keeps it whole");
  AppendBytes(path, Frames(4, 4));
  // A load that does not follow reads nothing appended later, and the store stays at three.
  EXPECT_EQ(load.readAppended(), LogFileLoad::Growth::None);
  EXPECT_EQ(store.recordCount, 3);
}

// --max-records 5 keeps records 1 to 5. The counts the pieces' roads use agree with that
// rule record by record, whatever the piece's place; an off-by-one in either shows here.
TEST(RecordLimit, CountsAgreeWithTheRuleForEachRecord) {
  // Limit 5 keeps record 5 but not 6, limit 0 keeps none, and a default limit keeps even record
  // 2^40.
  EXPECT_TRUE(RecordLimit{5}.keeps(5));
  EXPECT_FALSE(RecordLimit{5}.keeps(6));
  EXPECT_FALSE(RecordLimit{0}.keeps(1));
  EXPECT_TRUE(RecordLimit{}.keeps(std::int64_t{1} << 40));
  for (const std::int64_t max : {-1, 0, 1, 5, 7}) {
    const RecordLimit limit{max};
    for (std::int64_t kept = 0; kept <= 9; ++kept)
      EXPECT_EQ(limit.reachedBy(kept), !limit.keeps(kept + 1)) << max << " " << kept;
    for (std::int64_t before = 0; before <= 9; ++before) {
      for (std::int64_t frames = 0; frames <= 9; ++frames) {
        std::int64_t plain = 0;
        // keptOf(before, frames) must equal the records from before + 1 to before + frames that
        // the limit keeps. For limit 5, before 3 and frames 4, records 4 to 7 give 2.
        for (std::int64_t n = before + 1; n <= before + frames; ++n) plain += limit.keeps(n);
        EXPECT_EQ(limit.keptOf(before, frames), plain) << max << " " << before << " " << frames;
      }
    }
  }
}

}  // namespace
}  // namespace ormis
