/*
 * Runs PlayerPrefs against real SQLite files in temporary folders and checks what comes back after
 * a save, a reopen, damage to the file, a second process or a kill. The calls are static and share
 * one open store, so Open, Close and the fixture's Reopen decide which file the setters and
 * getters work on. Typed samples go in through Write and are checked by ExpectStored, once from
 * the live store and once after Reopen. The damage and log tests go round the store, reading or
 * changing the database file directly through file streams or a separate SQLite connection. The
 * tests that fork close the store first, so that the child can take the file for itself.
 */
#include "platform/data/prefs_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/prefs_test_support.h"

namespace fs = std::filesystem;
using prefs_test::PrefsTest;
using namespace std::string_literals;

namespace {
using Value = std::variant<int32_t, float, std::string>;

// The alternative held by the variant is the type the entry must have in the store, so a sample
// needs no separate type field.
struct Stored {
  std::string key;
  Value value;
};

const std::vector<Stored>& Samples() {
  // The s suffix matters where a text has a nul inside: "key\0with nul"s keeps all 12 characters,
  // while a plain literal would end at the nul and become "key".
  static const std::vector<Stored> samples = {
      {"int", int32_t{42}},
      {"int_min", std::numeric_limits<int32_t>::min()},
      {"int_max", std::numeric_limits<int32_t>::max()},
      {"float", 0.1f},
      {"float_negative_zero", -0.0f},
      {"float_denormal", std::numeric_limits<float>::denorm_min()},
      {"float_max", std::numeric_limits<float>::max()},
      {"float_infinity", -std::numeric_limits<float>::infinity()},
      {"float_nan", std::numeric_limits<float>::quiet_NaN()},
      {"string", "Grenadier"s},
      {"string_empty", ""s},
      {"string_bytes", "a\0b\xff\xfe"s},
      {"string_utf8", "Tiếng Việt 😀"s},
      {"", "the empty key"s},
      {"key\0with nul"s, int32_t{7}},
      {"ключ", 2.5f},
  };
  return samples;
}

PrefType TypeOf(const Value& v) {
  if (std::holds_alternative<int32_t>(v)) return PrefType::Int;
  if (std::holds_alternative<float>(v)) return PrefType::Float;
  return PrefType::String;
}

void Write(const Stored& s) {
  // get_if gives null for an alternative that is not held, so exactly one of the three setters
  // runs for a sample.
  if (auto* i = std::get_if<int32_t>(&s.value)) PlayerPrefs::SetInt(s.key, *i);
  if (auto* f = std::get_if<float>(&s.value)) PlayerPrefs::SetFloat(s.key, *f);
  if (auto* t = std::get_if<std::string>(&s.value)) PlayerPrefs::SetString(s.key, *t);
}

// Checks the entry holds exactly the sample (floats bit for bit), and that reads of the two other
// types give their defaults.
void ExpectStored(const Stored& s) {
  SCOPED_TRACE("key '" + s.key + "'");
  // A fatal failure leaves only this helper; the calling test goes on with its next sample.
  ASSERT_EQ(PlayerPrefs::GetType(s.key), TypeOf(s.value));
  EXPECT_TRUE(PlayerPrefs::HasKey(s.key));
  if (auto* i = std::get_if<int32_t>(&s.value)) {
    // No sample holds -5 or "none", so a read that fell back to its default cannot pass for a
    // stored value.
    EXPECT_EQ(PlayerPrefs::GetInt(s.key, -5), *i);
    EXPECT_EQ(PlayerPrefs::GetFloat(s.key, -5.0f), -5.0f);
    EXPECT_EQ(PlayerPrefs::GetString(s.key, "none"), "none");
  }
  if (auto* f = std::get_if<float>(&s.value)) {
    float read = PlayerPrefs::GetFloat(s.key, -5.0f);
    // NaN is unequal even to itself, so it is only checked to be some NaN. The other floats are
    // compared as bits, because -0.0f == 0.0f would hide a lost sign.
    if (std::isnan(*f)) {
      EXPECT_TRUE(std::isnan(read));
    } else {
      EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(*f)) << read;
    }
    EXPECT_EQ(PlayerPrefs::GetInt(s.key, -5), -5);
  }
  if (auto* t = std::get_if<std::string>(&s.value)) {
    EXPECT_EQ(PlayerPrefs::GetString(s.key, "none"), *t);
    EXPECT_EQ(PlayerPrefs::GetInt(s.key, -5), -5);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are written
  // out before the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a database file with a connection of its own.
void RunSql(const fs::path& path, const char* sql) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open(path.c_str(), &raw);
  // SQLite usually hands back a connection even when opening fails, so it gets its owner before rc
  // is checked; the fatal assertion below would otherwise leak it.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  ASSERT_EQ(rc, SQLITE_OK);
  char* error = nullptr;
  rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, &error);
  // Copied first because the text belongs to SQLite and is freed on the next line, before the
  // assertion prints it.
  std::string message = error ? error : "";
  sqlite3_free(error);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::vector<fs::path> AsideFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Matches by prefix only, so whatever the store puts after the dash does not matter here.
    if (e.path().filename().string().starts_with("prefs.db.unreadable-")) found.push_back(e.path());
  }
  return found;
}
}  // namespace

TEST_F(PrefsTest, EveryKindOfEntryComesBackFromDiskExactly) {
  for (const auto& s : Samples())
    Write(s);
  for (const auto& s : Samples())
    ExpectStored(s);
  ASSERT_TRUE(PlayerPrefs::Save());
  Reopen();
  for (const auto& s : Samples())
    ExpectStored(s);
}

TEST_F(PrefsTest, MissingKeysReadAsDefaultsAndCreateNothing) {
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 3000), 3000);
  EXPECT_EQ(PlayerPrefs::GetFloat("absent", 1.5f), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetString("absent", "x"), "x");
  EXPECT_EQ(PlayerPrefs::GetType("absent"), PrefType::None);
  // Reopening shows that the reads above did not store their defaults as entries.
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
}

TEST_F(PrefsTest, ReplacementsAndDeletionsReachDiskAtSave) {
  PlayerPrefs::SetInt("kept", 1);
  PlayerPrefs::SetInt("retyped", 1);
  PlayerPrefs::SetInt("deleted", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  // The key changes from int to string between two saves; the new value must replace the old row,
  // type included.
  PlayerPrefs::SetString("retyped", "now text");
  PlayerPrefs::DeleteKey("deleted");
  PlayerPrefs::DeleteKey("never there");
  // Saving over and over, with and without changes, is harmless.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(PlayerPrefs::Save());
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
  EXPECT_EQ(PlayerPrefs::GetType("retyped"), PrefType::String);
  EXPECT_EQ(PlayerPrefs::GetString("retyped"), "now text");
  EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));

  // DeleteAll then new writes, in one Save: only the new writes remain.
  PlayerPrefs::DeleteAll();
  // Checked before Save: the deletion must show in reads at once, not only after it reaches disk.
  EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
  PlayerPrefs::SetInt("after", 2);
  ASSERT_TRUE(PlayerPrefs::Save());
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
  EXPECT_FALSE(PlayerPrefs::HasKey("retyped"));
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 2);
}

TEST_F(PrefsTest, CloseSavesPendingChanges) {
  PlayerPrefs::SetString("unsaved", "kept by Close");
  // There was no Save before this, so the value can only have reached disk through closing.
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetString("unsaved"), "kept by Close");
}

TEST_F(PrefsTest, OpensTheDataFolderOnFirstUse) {
  PlayerPrefs::Close();
  prefs_test::TempDir other;
  fs::path dataDir = other.Path() / "nested" / "data";
  Paths::SetDataDir(dataDir);
  // No Open comes before this call. The setter itself has to open the store in the folder given to
  // Paths, and neither "nested" nor "data" exists yet.
  PlayerPrefs::SetInt("lazy", 9);
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  PlayerPrefs::Close();
  EXPECT_TRUE(fs::exists(dataDir / "prefs.db"));
  ASSERT_TRUE(PlayerPrefs::Open(dataDir));
  EXPECT_EQ(PlayerPrefs::GetInt("lazy"), 9);
  PlayerPrefs::Close();
  // The folder in Paths outlives this test, so it is pointed back at the fixture's own before the
  // temporary one goes away.
  Paths::SetDataDir(m_dir.Path());
}

// Each case leaves a prefs.db that this store must not use; the store moves it aside, says so in
// one error line and starts empty, and the new file then works like any other.
TEST_F(PrefsTest, UnreadableDatabaseIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"not a database",
       [](const fs::path& p) { WriteFile(p, "coins=3000\n"s + std::string(600, 'x')); }},
      {"another program's database",
       [](const fs::path& p) { RunSql(p, "CREATE TABLE scores(name TEXT, points INTEGER);"); }},
      {"this store's mark on another layout",
       [](const fs::path& p) {
         RunSql(p,
                "CREATE TABLE prefs(name TEXT, data BLOB); PRAGMA application_id=1196576336;"
                "PRAGMA user_version=1;");
       }},
      {"a newer layout version",
       [](const fs::path& p) {
         RunSql(p, "PRAGMA application_id=1196576336; PRAGMA user_version=2;");
       }},
      {"damaged pages",
       [](const fs::path& p) {
         // A store with enough entries to span several pages, then garbage over the table pages.
         RunSql(p, "PRAGMA journal_mode=DELETE;");
         // Leaving write-ahead mode moves the log's content into the main file and removes the
         // log. Otherwise the file read here could lack pages, and a leftover log could supply
         // good copies of the damaged ones.
         std::string file = ReadFile(p);
         ASSERT_GT(file.size(), 4096u * 3);
         // The first 4096 bytes stay, and with them the SQLite header, so the file still looks
         // like a database. From there each byte is the low 8 bits of i * 7: 4097 * 7 = 28679
         // gives 7.
         for (size_t i = 4096; i < file.size(); ++i)
           file[i] = static_cast<char>(i * 7);
         WriteFile(p, file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs_test::TempDir dir;
    fs::path db = dir.Path() / "prefs.db";
    ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
    // 400 values of 40 characters are 16000 bytes before keys and overhead, above the 4096 * 3 =
    // 12288 that the damaged-pages case requires.
    for (int i = 0; i < 400; ++i)
      PlayerPrefs::SetString("entry" + std::to_string(i), std::string(40, 'v'));
    PlayerPrefs::Close();
    // The other cases build their file from nothing; the damaged one needs the filled store that
    // was just closed.
    if (std::string(c.name) != "damaged pages") fs::remove(db);
    c.spoil(db);
    // Taken after the damage and before Open, to compare with the file that was moved aside.
    std::string spoiled = ReadFile(db);

    {
      LogCapture log;
      ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
      EXPECT_TRUE(PlayerPrefs::IsPersistent());
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_TRUE(log.Contains("error: PREFS:")) << log.Lines()[0];
      EXPECT_TRUE(log.Contains("unreadable")) << log.Lines()[0];
    }
    EXPECT_FALSE(PlayerPrefs::HasKey("entry0"));
    auto aside = AsideFiles(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    // Compared as a bool, so a mismatch prints the message and not two whole binary files.
    EXPECT_TRUE(ReadFile(aside[0]) == spoiled) << "moved file differs from what was found";

    PlayerPrefs::SetInt("fresh", 1);
    PlayerPrefs::Close();
    // A second open must log nothing, which shows that the replacement file is accepted and not
    // moved aside in its turn.
    LogCapture quiet;
    ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    EXPECT_TRUE(quiet.Lines().empty());
    PlayerPrefs::Close();
  }
}

// The store holds the file exclusively; a second process gives up after a short wait with one
// clear line and works in memory only, without touching the file.
TEST_F(PrefsTest, SecondProcessIsRefusedWhileTheFirstHoldsTheStore) {
  PlayerPrefs::SetInt("before", 1);
  PlayerPrefs::Close();
  fs::path dir = m_dir.Path();
  pid_t child = prefs_test::ForkUntilReady([&] {
    // The child never calls Close, so it keeps hold of the file until it is killed below.
    if (!PlayerPrefs::Open(dir)) return false;
    PlayerPrefs::SetInt("owner", 1);
    return PlayerPrefs::Save();
  });
  ASSERT_GT(child, 0);

  {
    LogCapture log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PlayerPrefs::Open(dir));
    auto waited = std::chrono::steady_clock::now() - start;
    // Only the lower bound is checked, since a busy machine may take any time longer than the
    // wait.
    EXPECT_GE(waited, std::chrono::milliseconds(PlayerPrefs::kBusyWaitMs));
    EXPECT_EQ(log.Count("in use by another process"), 1)
        << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_FALSE(PlayerPrefs::IsPersistent());
    // The entry is on disk, but a refused store starts empty instead of showing what it could not
    // open.
    EXPECT_FALSE(PlayerPrefs::HasKey("before"));
    PlayerPrefs::SetInt("second", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("second"), 2);
    // Memory-only changes still read back, but Save must report that nothing was kept.
    EXPECT_FALSE(PlayerPrefs::Save());
    PlayerPrefs::Close();
  }
  // The child's hold on the file ends with its process, so the store can be opened again only
  // after this.
  ASSERT_TRUE(prefs_test::KillChild(child));

  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_EQ(PlayerPrefs::GetInt("before"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("owner"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("second"));
}

// A child saves in a loop, reporting each Save that returned, and is killed with SIGKILL at some
// moment after the n-th report, usually inside a later Set or Save. Everything reported must be
// there, and each Save must have landed whole or not at all.
TEST_F(PrefsTest, SavedChangesSurviveSigkill) {
  PlayerPrefs::Close();
  for (int killAfter : {0, 7, 60}) {
    SCOPED_TRACE("killed after save " + std::to_string(killAfter));
    prefs_test::TempDir dir;
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t child = prefs_test::ForkChild([&] {
      close(progress[0]);
      if (!PlayerPrefs::Open(dir.Path())) return false;
      for (int32_t i = 0;; ++i) {
        PlayerPrefs::SetInt("last", i);
        PlayerPrefs::SetString("entry" + std::to_string(i), std::to_string(i));
        PlayerPrefs::SetFloat("float", static_cast<float>(i) / 4);
        // Each save removes the previous marker and adds its own, so exactly one "-gone" key
        // exists after any whole save. With i = 3, "entry2-gone" goes and "entry3-gone" comes; a
        // save that landed in part would leave both or neither.
        if (i > 0) PlayerPrefs::DeleteKey("entry" + std::to_string(i - 1) + "-gone");
        PlayerPrefs::SetInt("entry" + std::to_string(i) + "-gone", i);
        if (!PlayerPrefs::Save()) return false;
        // Sent only after Save has returned true, so a number read by the parent stands for a
        // finished save.
        if (write(progress[1], &i, sizeof i) != sizeof i) return false;
      }
    });
    // With the parent's copy of the write end closed, a child that stops early makes read return 0
    // and the assertion fail; otherwise the parent would block forever.
    close(progress[1]);
    // Starting at -1 makes the parent wait for report 0 even when killAfter is 0.
    int32_t reported = -1;
    while (reported < killAfter) {
      ASSERT_EQ(read(progress[0], &reported, sizeof reported),
                static_cast<ssize_t>(sizeof reported));
    }
    ASSERT_TRUE(prefs_test::KillChild(child));
    // Closed after the kill, because a write to a pipe without a reader would end the child by
    // SIGPIPE instead.
    close(progress[0]);

    ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
    int32_t last = PlayerPrefs::GetInt("last", -1);
    // It may be greater: a save can finish, and its report be left unread, before the kill
    // arrives.
    EXPECT_GE(last, reported);
    EXPECT_EQ(PlayerPrefs::GetFloat("float"), static_cast<float>(last) / 4);
    for (int32_t i = 0; i <= last; ++i) {
      ASSERT_EQ(PlayerPrefs::GetString("entry" + std::to_string(i)), std::to_string(i)) << i;
    }
    // Nothing from the save that was cut off may show, so the entry after the last whole save must
    // be missing.
    EXPECT_FALSE(PlayerPrefs::HasKey("entry" + std::to_string(last + 1)));
    EXPECT_EQ(PlayerPrefs::GetInt("entry" + std::to_string(last) + "-gone", -1), last);
    // When last is 0 this asks for "entry-1-gone", which is never written, so the check holds
    // there too.
    EXPECT_FALSE(PlayerPrefs::HasKey("entry" + std::to_string(last - 1) + "-gone"));
    PlayerPrefs::Close();
  }
  ASSERT_TRUE(PlayerPrefs::Open(m_dir.Path()));
}

TEST_F(PrefsTest, ADurableSaveReachesTheDatabaseFileItselfNotOnlyItsLog) {
  // The database file alone, without its write-ahead log, is what a power cut leaves at worst.
  auto fileAlone = [&] {
    prefs_test::TempDir copy;
    // Only the main file is copied; what is still in the log beside it stays behind.
    fs::copy_file(m_dir.Path() / PlayerPrefs::kFileName, copy.Path() / PlayerPrefs::kFileName);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2((copy.Path() / PlayerPrefs::kFileName).c_str(), &raw,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* st = nullptr;
    // Stays -1 if the query cannot run, for example without a prefs table, so 0 means the table is
    // there but the row is not.
    int count = -1;
    if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM prefs WHERE key = 'coins'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int(st, 0);
    // Must come before db goes out of scope, since sqlite3_close refuses to close a connection
    // with an unfinalized statement.
    sqlite3_finalize(st);
    return count;
  };
  PlayerPrefs::SetInt("level", 2);
  ASSERT_TRUE(PlayerPrefs::SaveDurable());  // the store's table, in the file itself
  PlayerPrefs::SetInt("coins", 21000);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(fileAlone(), 0) << "a plain save is in the log only";
  ASSERT_TRUE(PlayerPrefs::SaveDurable());
  EXPECT_EQ(fileAlone(), 1);
}
