// playtest's parts: statistics against known values, the digest, the JSON reader, the
// command line, and results that survive being written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "json.h"
#include "options.h"
#include "personas.h"
#include "results.h"
#include "runner.h"
#include "sha256.h"
#include "shapes.h"
#include "shardenv.h"
#include "stats.h"
#include "testdir.h"

namespace
{

// Calls the playtest code directly and compares it with values worked out by hand or fixed by a
// standard. Game records link the statistics tests: tallyRecords gathers them, summarize turns one
// rule set's part of the tally into a summary per persona, and compareRuns sets two rule sets side
// by side. Later tests play real games and pass them through JSON, take shard numbers from a fake
// environment, and let the search persona choose swaps on a dealt board. Tests that write files do
// so inside a TempWorkDir.
Moments momentsOf(const std::vector<int64_t>& a_values)
{
    Moments moments;
    for (int64_t v : a_values)
        addValue(moments, v);
    return moments;
}

}  // namespace

// A mean interval is the mean plus or minus t * s / sqrt(n), with s taken over n - 1. For 1 to 5
// the squared deviations add up to 10, so s * s = 10 / 4 = 2.5 and the half width is 2.7764 *
// sqrt(0.5) = 1.963.
TEST(PlaytestStats, IntervalsAndQuantilesMatchHandComputedValues)
{
    // 1..5: mean 3, s = sqrt(2.5), t(4) = 2.7764.
    Interval mean = meanInterval(momentsOf({1, 2, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(mean.m_mean, 3.0);
    EXPECT_NEAR(mean.m_high - mean.m_mean, 2.7764 * std::sqrt(2.5 / 5), 1e-4);
    // Just past the table: t(31) = 2.0395.
    std::vector<int64_t> ramp;
    for (int i = 0; i < 32; ++i)
        ramp.push_back(i);
    Interval r = meanInterval(momentsOf(ramp));
    // For 0 to 31 the squared deviations add up to 2728, and 2728 / 31 = 88 is the variance.
    // Dividing by sqrt(88 / 32) leaves the t factor alone.
    EXPECT_NEAR((r.m_high - r.m_mean) / (std::sqrt(88.0 / 32)), 2.0395, 1e-3);
    EXPECT_NEAR(mean.m_mean - mean.m_low, mean.m_high - mean.m_mean, 1e-12);
    // Large samples use the normal quantile: 100 values 0/1 alternating, s = 0.50252.
    std::vector<int64_t> coins;
    for (int i = 0; i < 100; ++i)
        coins.push_back(i % 2);
    EXPECT_NEAR(meanInterval(momentsOf(coins)).m_high - 0.5, 1.9842 * 0.50252 / 10, 1e-3);
    // One value has no spread to estimate, n - 1 being 0, so the interval shrinks to the value
    // itself.
    Interval single = meanInterval(momentsOf({7}));
    EXPECT_EQ(single.m_low, 7);
    EXPECT_EQ(single.m_high, 7);

    // The Wilson interval keeps a width even at the extremes: for 0 of 10 with z = 1.96 the upper
    // end is z * z / (n + z * z) = 3.84 / 13.84 = 0.2775, not 0.
    struct Case
    {
        int k, n;
        double low, high;
    } wilson[] = {{0, 10, 0.0, 0.2775}, {5, 10, 0.2366, 0.7634}, {10, 10, 0.7225, 1.0}, {1, 100, 0.0018, 0.0545}};
    for (const Case& c : wilson)
    {
        Interval w = wilsonInterval(c.k, c.n);
        EXPECT_NEAR(w.m_low, c.low, 1e-4) << c.k << "/" << c.n;
        EXPECT_NEAR(w.m_high, c.high, 1e-4) << c.k << "/" << c.n;
    }

    // Pairs of value and count in ascending order. Quantile q sits at rank q * (n - 1) and is
    // interpolated between neighbours: 0.05 * 3 = 0.15 gives 10 + 0.15 * 10 = 11.5.
    const Histogram sorted = {{10, 1}, {20, 1}, {30, 1}, {40, 1}};
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.5), 25);
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.0), 10);
    EXPECT_DOUBLE_EQ(quantile(sorted, 1.0), 40);
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.05), 11.5);
    // A value counted twice takes two ranks: 10, 10, 20, 40.
    const Histogram repeated = {{10, 2}, {20, 1}, {40, 1}};
    EXPECT_DOUBLE_EQ(quantile(repeated, 0.5), 15);
    EXPECT_DOUBLE_EQ(quantile(repeated, 0.25), 10);
    EXPECT_DOUBLE_EQ(quantile(repeated, 1.0), 40);
}

TEST(PlaytestStats, SummaryCountsEndsBestGamesAndPointShares)
{
    PlaytestSettings settings;
    settings.m_personas = {"random", "greedy-score"};
    GameDB db;
    db.m_patterns = {Pattern{4, 4, 50, 0, 0}, Pattern{9, 3, 25, 0, 0}};
    std::vector<GameRecord> records;
    for (int g = 0; g < 40; ++g)
    {
        for (int p = 0; p < 2; ++p)
        {
            // m_persona is an index into the settings' persona list, while m_fired and m_points
            // follow the order of db.m_patterns.
            GameRecord r;
            r.m_persona = p;
            r.m_game = g;
            r.m_score = (p + 1) * (g + 1);
            r.m_moves = 10;
            // Four games stop at the move cap; the summary takes the other 36 as ended for want of
            // a move.
            r.m_cap = g < 4;
            r.m_tilesRemoved = 35;
            r.m_depths[0] = 9;
            r.m_depths[c_depthBuckets - 1] = 1;
            r.m_fired = {p, 1};
            r.m_points = {50 * p, 25};
            records.push_back(r);
        }
    }
    // The 2 is the number of personas; the 0 picks the rule set by its place in the list of
    // databases.
    std::vector<PersonaSummary> summaries = summarize(tallyRecords(records, 2, {&db}), 0, settings, db);
    ASSERT_EQ(summaries.size(), 2u);
    const PersonaSummary& random = summaries[0];
    EXPECT_EQ(random.m_games, 40);
    EXPECT_EQ(random.m_cap, 4);
    EXPECT_EQ(random.m_noMoves, 36);
    EXPECT_DOUBLE_EQ(random.m_best5, 39.5);  // the best two of 40: 40 and 39
    EXPECT_DOUBLE_EQ(random.m_tilesPerMove, 3.5);
    EXPECT_EQ(random.m_depths[0], 0);  // every move matched a pattern
    // The summary's buckets are shifted by one, bucket 0 being for moves without a match. The 9
    // moves a game in the record's bucket 0 become 40 * 9 = 360 in bucket 1.
    EXPECT_EQ(random.m_depths[1], 360);
    EXPECT_EQ(random.m_patterns[0].m_fired, 0);
    EXPECT_DOUBLE_EQ(random.m_patterns[1].m_share, 1.0);
    // Shares are of points, not firings: 50 of this persona's 75 points a game come from the first
    // pattern.
    EXPECT_DOUBLE_EQ(summaries[1].m_patterns[0].m_share, 2.0 / 3.0);
    double gap = 0;
    ASSERT_TRUE(skillGap(summaries, gap));
    // A ratio, not a difference: 41 over 20.5. A single persona leaves nothing to compare, hence
    // the false below.
    EXPECT_DOUBLE_EQ(gap, 2.0);
    EXPECT_FALSE(skillGap({random}, gap));
}

TEST(PlaytestStats, ComparisonIsEditMinusBasePairedBySeedAndShape)
{
    PlaytestSettings settings;
    settings.m_personas = {"random"};
    GameDB edit, base;
    // One byte per column, the leftmost in bits 32 to 39: row is three columns of one tile, column
    // is one of three tiles, pair is two of one.
    const uint64_t row = 0x0101010000ull, column = 0x0300000000ull, pair = 0x0101000000ull;
    // The column pattern has id 2 and second place in the base, but id 5 and first place in the
    // edit, so it has to be matched by shape. The row is dropped by the edit and the pair is new.
    base.m_patterns = {Pattern{1, 3, 25, 0, row}, Pattern{2, 3, 25, 0, column}};
    edit.m_patterns = {Pattern{5, 3, 25, 0, column}, Pattern{6, 2, 10, 0, pair}};
    std::vector<GameRecord> records;
    for (int g = 0; g < 10; ++g)
    {
        GameRecord b;
        b.m_ruleSet = 1;
        b.m_game = g;
        b.m_score = 100 + g;
        b.m_moves = 10;
        b.m_cap = true;
        b.m_fired = {1, 1};
        b.m_points = {25, 25};
        // The copy keeps m_game, which pairs the two records. Rule set 0 is the edit and 1 the
        // base, in the order given to tallyRecords below.
        GameRecord e = b;
        e.m_ruleSet = 0;
        e.m_score = b.m_score + 2 * (g % 2);  // +0 and +2 alternately: mean +1
        e.m_cap = g >= 5;                     // half the edit's games end by no moves
        e.m_fired = {1, g == 0 ? 1 : 0};
        e.m_points = {25, g == 0 ? 10 : 0};
        records.push_back(b);
        records.push_back(e);
    }
    // Rows of the base first: pairing goes by game, not by order.
    const Tally tally = tallyRecords(records, 1, {&edit, &base});
    std::vector<PersonaComparison> c =
        compareRuns(summarize(tally, 0, settings, edit), summarize(tally, 1, settings, base), tally, settings,
                    {{"column #5", "pair #6"}, {"row #1", "column #2"}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].m_pairs, 10);
    EXPECT_DOUBLE_EQ(c[0].m_score.m_mean, 1.0);
    // Five differences of 0 and five of 2 have s * s = 10 / 9, so the standard error is 1 / 3 and
    // the interval is 1 plus or minus 2.262 / 3, about 0.25 to 1.75.
    EXPECT_TRUE(excludesZero(c[0].m_score));
    EXPECT_DOUBLE_EQ(c[0].m_moves.m_mean, 0.0);
    EXPECT_FALSE(excludesZero(c[0].m_moves));
    EXPECT_DOUBLE_EQ(c[0].m_noMoves.m_mean, 0.5);
    // In the middle of the sorted scores stand 105 and 106 for the edit, 104 and 105 for the base.
    EXPECT_DOUBLE_EQ(c[0].m_medianEdit, 105.5);
    EXPECT_DOUBLE_EQ(c[0].m_medianBase, 104.5);

    // The edit's patterns come first, then the one found in the base alone. The pair fires in one
    // game of ten: mean 0.1 with standard error 0.1, so its interval contains 0. The row loses
    // exactly one firing in each game, so its interval is the point -1.
    struct Expected
    {
        const char* label;
        bool inEdit, inBase;
        double editFires, baseFires;
        bool significant;
    } expected[] = {
        {"column #5 (base: column #2)", true, true, 1.0, 1.0, false},
        {"pair #6 (added)", true, false, 0.1, 0.0, false},
        {"row #1 (removed)", false, true, 0.0, 1.0, true},
    };
    ASSERT_EQ(c[0].m_patterns.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const PatternChange& p = c[0].m_patterns[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.m_label, e.label);
        EXPECT_EQ(p.m_inEdit, e.inEdit) << e.label;
        EXPECT_EQ(p.m_inBase, e.inBase) << e.label;
        EXPECT_NEAR(p.m_firesEdit.m_mean, e.editFires, 1e-12) << e.label;
        EXPECT_NEAR(p.m_firesBase.m_mean, e.baseFires, 1e-12) << e.label;
        EXPECT_NEAR(p.m_fires.m_mean, e.editFires - e.baseFires, 1e-12) << e.label;
        EXPECT_EQ(excludesZero(p.m_fires), e.significant) << e.label;
    }
    EXPECT_DOUBLE_EQ(c[0].m_patterns[0].m_shareBase, 0.5);
    // In the edit the column earns 25 points in ten games, 250 in all, and the pair 10 points
    // once, which makes 260.
    EXPECT_NEAR(c[0].m_patterns[0].m_shareEdit, 250.0 / 260.0, 1e-12);
}

// A code draws the rows from the top with slashes between them. Empty columns after the last
// filled one are dropped, so three across is XXX and not XXX.. with two dots.
TEST(PlaytestShapes, CodesAndLabels)
{
    struct Case
    {
        uint64_t offsets, lengths;
        const char* code;
    } cases[] = {
        {0, 0x0101010000ull, "XXX"},
        {0, 0x0300000000ull, "X/X/X"},
        {0x0100010000ull, 0x0103010000ull, ".X./XXX/.X."},  // plus
        {0x0000000000ull, 0x0000030000ull, "..X/..X/..X"},  // an empty leading column stays drawn
        {0, 0, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeCode(c.offsets, c.lengths), c.code);
    EXPECT_EQ(patternLabel("plus", 7), "plus #7");
    EXPECT_EQ(patternLabel("", 7), "#7");
    EXPECT_NE(shapeSvg(0, 0x0101010000ull, 6).find("<svg"), std::string::npos);
}

// Padding adds at least 9 bytes, a 0x80 byte and an eight-byte length, so the 56-byte message
// needs 65 and takes a second 64-byte block. A million bytes fill 15625 blocks exactly, so there
// the padding forms a block of its own.
TEST(PlaytestDigest, KnownVectors)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks: the padding spills over.
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    TempWorkDir dir;
    ASSERT_TRUE(writeFile("f", std::string(1000000, 'a')));
    std::string digest;
    ASSERT_TRUE(sha256File("f", digest));
    EXPECT_EQ(digest, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_FALSE(sha256File("missing", digest));
}

TEST(PlaytestJson, ParsesValuesAndRefusesMalformedText)
{
    JsonValue v;
    std::string error;
    ASSERT_TRUE(parseJson(R"( {"a": [1, -2, 3.5e1, true, null], "b": "x\"\u00e9\ud83d\ude00", "c": {}} )", v, error))
        << error;
    const JsonValue* a = v.find("a");
    ASSERT_TRUE(a && a->m_items.size() == 5);
    EXPECT_TRUE(a->m_items[1].m_isInteger);
    EXPECT_EQ(a->m_items[1].m_integer, -2);
    // The way a number is written decides: 3.5e1 has the whole value 35, yet it is not marked as
    // an integer.
    EXPECT_FALSE(a->m_items[2].m_isInteger);
    EXPECT_DOUBLE_EQ(a->m_items[2].m_number, 35);
    EXPECT_EQ(v.find("b")->m_string, "x\"\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v.find("missing"), nullptr);

    // Among these are text after a complete value, a lone high surrogate and a raw newline inside
    // a string.
    const char* bad[] = {"", "{", "[1,]", "{\"a\" 1}", "\"open", "[1] 2", "tru", "-", "\"\\x\"", "\"\\ud800\"",
                         "\"a\nb\""};
    for (const char* text : bad)
        EXPECT_FALSE(parseJson(text, v, error)) << text;
    // Well formed but refused for its depth: the parser accepts fewer than 100 nested levels.
    EXPECT_FALSE(parseJson(std::string(100, '[') + std::string(100, ']'), v, error));

    // Control characters have to leave jsonQuote as escapes, since the parser refuses a raw
    // newline in a string.
    std::string quoted = jsonQuote("a\"b\\c\n\x01");
    ASSERT_TRUE(parseJson(quoted, v, error));
    EXPECT_EQ(v.m_string, "a\"b\\c\n\x01");
}

namespace
{

// The items of a_reader's array as numbers (an array item as minus its length); false at
// the first error.
bool readItems(JsonReader& a_reader, std::vector<int64_t>& a_seen, std::string& a_error)
{
    JsonValue item;
    bool got = true;
    while (true)
    {
        // Error and end are kept apart: the call returns false on an error, and true with got
        // false once the array has ended.
        if (!nextJsonItem(a_reader, item, got, a_error))
            return false;
        if (!got)
            return true;
        // The sign tells an array from a number, so the item [2, 3] is seen as -2.
        a_seen.push_back(item.m_items.empty() ? item.m_integer : -int64_t(item.m_items.size()));
    }
}

}  // namespace

// A streamed member's items arrive in order and are not kept; only the top-level object's
// first such member streams; malformed text fails exactly as the whole parse does, from a
// text or from a file read through the buffer.
TEST(PlaytestJson, StreamsOneTopLevelArrayItemByItem)
{
    TempWorkDir dir;
    const std::string text = R"({"x": {"games": [9]}, "games": [1, [2, 3], 4], "games": [5], "after": true})";
    for (bool file : {false, true})
    {
        JsonReader reader;
        std::string error;
        std::vector<int64_t> seen;
        ASSERT_TRUE(writeFile("t.json", text));
        ASSERT_TRUE(file ? openJsonFile(reader, "t.json", "games", error) : openJsonText(reader, text, "games", error))
            << error;
        EXPECT_EQ(reader.m_object.find("after"), nullptr);  // not read yet
        ASSERT_TRUE(readItems(reader, seen, error)) << error;
        EXPECT_EQ(seen, (std::vector<int64_t>{1, -2, 4}));
        const JsonValue& v = reader.m_object;
        ASSERT_TRUE(v.find("games"));
        EXPECT_EQ(v.find("games")->m_kind, JsonValue::Array);
        // The streamed member keeps its place as an empty array, while the nested games in x and
        // the second top-level one, m_members[2], are held whole. For equal names find returns the
        // first.
        EXPECT_TRUE(v.find("games")->m_items.empty());
        EXPECT_EQ(v.find("x")->find("games")->m_items.size(), 1u);
        EXPECT_EQ(v.m_members[2].second.m_items.size(), 1u);
        ASSERT_TRUE(v.find("after"));
        EXPECT_TRUE(v.find("after")->m_bool);
    }

    // Far more than the reader's buffer: items and a long string cross its refills.
    std::string many = "{\"name\": \"" + std::string(100000, 'n') + "\", \"games\": [";
    std::vector<int64_t> expected;
    for (int64_t i = 0; i < 30000; ++i)
    {
        // The multiples grow from 1 to 9 digits, so the reader's refills can fall at different
        // places within an item.
        many += (i ? ", " : "") + std::to_string(i * 7919);
        expected.push_back(i * 7919);
    }
    ASSERT_TRUE(writeFile("many.json", many + "], \"end\": \"" + std::string(70000, 'e') + "\"}"));
    {
        JsonReader reader;
        std::string error;
        std::vector<int64_t> seen;
        ASSERT_TRUE(openJsonFile(reader, "many.json", "games", error)) << error;
        ASSERT_TRUE(readItems(reader, seen, error)) << error;
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(reader.m_object.find("name")->m_string.size(), 100000u);
        EXPECT_EQ(reader.m_object.find("end")->m_string.size(), 70000u);
    }

    const char* bad[] = {R"({"games": [1,]})", R"({"games": [1 2]})", R"({"games": [1], "b": })", R"({"games": [)",
                         R"({"games": [1]} x)", R"({"a": tru, "games": []})"};
    for (const char* broken : bad)
    {
        JsonValue v;
        std::string whole, streamed;
        EXPECT_FALSE(parseJson(broken, v, whole)) << broken;
        JsonReader reader;
        std::vector<int64_t> seen;
        ASSERT_TRUE(writeFile("bad.json", broken));
        // An error may come from opening or from a later item, so the items are read when opening
        // succeeds. Either way the message must equal that of the whole parse.
        EXPECT_FALSE(openJsonFile(reader, "bad.json", "games", streamed) && readItems(reader, seen, streamed))
            << broken;
        EXPECT_EQ(streamed, whole) << broken;
    }
}

TEST(PlaytestOptions, DefaultsValuesAndRefusals)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parseOptions({}, o, error));
    EXPECT_EQ(o.m_settings.m_width, 10);
    EXPECT_EQ(o.m_settings.m_games, 1000);
    EXPECT_EQ(o.m_settings.m_maxMoves, 500);
    EXPECT_EQ(o.m_settings.m_seed, 1u);
    EXPECT_EQ(o.m_settings.m_personas, personaNames());
    EXPECT_EQ(o.m_jobs, 0);

    // Width 64, height 1 and seed 0 are still accepted; the table below refuses width 65 and seed
    // -1.
    ASSERT_TRUE(parseOptions({"--size", "64x1", "--persona", "search,random", "--shard", "3/4", "--seed", "0"}, o,
                             error));
    EXPECT_EQ(o.m_settings.m_width, 64);
    EXPECT_EQ(o.m_settings.m_height, 1);
    EXPECT_EQ(o.m_settings.m_shard, 3);
    EXPECT_EQ(o.m_settings.m_shards, 4);
    EXPECT_FALSE(o.m_replay);
    ASSERT_TRUE(parseOptions({"--size", "64x1", "--seed", "0", "--replay", "search:12", "--verbose"}, o, error));
    EXPECT_TRUE(o.m_replay);
    EXPECT_TRUE(o.m_verbose);
    EXPECT_EQ(o.m_replayGame, 12);
    // The replay argument names persona and game together, so the persona list holds that one
    // persona.
    EXPECT_EQ(o.m_settings.m_personas, std::vector<std::string>{"search"});

    // One persona may appear with several budgets; the table below refuses an exact repeat.
    ASSERT_TRUE(parseOptions({"--persona", "search:16,search,search:256", "--tiles", "6"}, o, error)) << error;
    EXPECT_EQ(o.m_settings.m_tileTypes, 6);
    // Both variables start at values other than the expected ones, so the checks notice if
    // parsePersona leaves them alone.
    PersonaKind kind = PersonaKind::Random;
    int budget = 64;
    EXPECT_TRUE(parsePersona("search:256", kind, budget));
    EXPECT_EQ(kind, PersonaKind::Search);
    EXPECT_EQ(budget, 256);
    EXPECT_EQ(personaBaseName("search:256"), "search");

    ASSERT_TRUE(parseOptions({"merge", "a.json", "b.json", "--html", "r.html"}, o, error));
    EXPECT_TRUE(o.m_merge);
    EXPECT_EQ(o.m_inputs.size(), 2u);

    // The message is looked for inside the error text, so it may be a part of it. A trailing comma
    // in the persona list counts as an empty name.
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--size", "65x10"}, "bad --size"},     {{"--size", "10x"}, "bad --size"},
        {{"--size", "-3x4"}, "bad --size"},      {{"--games", "0"}, "bad --games"},
        {{"--games", "12abc"}, "bad --games"},   {{"--jobs", "-1"}, "bad --jobs"},
        {{"--seed", "-1"}, "bad --seed"},        {{"--persona", "random,"}, "unknown persona ''"},
        {{"--persona", "random,random"}, "twice"}, {{"--shard", "5/4"}, "bad --shard"},
        {{"--shard", "1"}, "bad --shard"},       {{"--replay", "nobody:1"}, "bad --replay"},
        {{"--max-moves"}, "needs a value"},      {{"stray"}, "unexpected argument"},
        {{"merge"}, "merge needs"},              {{"merge", "a.json", "--games", "3"}, "for merge"},
        {{"--loud", "1"}, "unknown option"}, {{"--verbose"}, "goes with --replay"},   {{"--persona", "random:3"}, "unknown persona"},
        {{"--persona", "search:"}, "unknown persona"}, {{"--persona", "search:1000001"}, "unknown persona"},
        {{"--persona", "search:8,search:8"}, "twice"}, {{"--tiles", "65"}, "bad --tiles"},
        // Repeated options, options the command does not use, and two names for the database.
        {{"--games", "3", "--games", "4"}, "option --games given twice"},
        {{"--allow-stale", "--allow-stale"}, "option --allow-stale given twice"},
        {{"merge", "a.json", "--db", "x.db"}, "option --db is not for merge"},
        {{"merge", "a.json", "--replay", "random:1"}, "option --replay is not for merge"},
        {{"--replay", "random:1", "--games", "3"}, "option --games is not for --replay"},
        {{"--replay", "random:1", "--persona", "random"}, "option --persona is not for --replay"},
        {{"--replay", "random:1", "--json", "r.json"}, "option --json is not for --replay"},
        {{"--replay", "random:1", "--shard", "1/2"}, "option --shard is not for --replay"},
        {{"--replay", "random:1", "--jobs", "2"}, "option --jobs is not for --replay"},
        {{"--moves", "m.txt"}, "option --moves goes with --replay"},
        {{"--db", "a.db", "--sheet", "s.txt"}, "--db and --sheet both name the database"},
    };
    for (const Case& c : cases)
    {
        // Without this, a message left from the case before could satisfy the search below.
        error.clear();
        EXPECT_FALSE(parseOptions(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PlaytestResults, JsonReadBackWritesTheSameResults)
{
    TempWorkDir dir(TempWorkDir::WithGameFiles);
    Results results;
    results.m_settings.m_personas = {"random", "fewest-moves"};
    results.m_settings.m_games = 3;
    results.m_settings.m_maxMoves = 15;
    RuleSet ruleSet;
    ruleSet.m_path = "build/gameDB.db";
    ASSERT_TRUE(sha256File(ruleSet.m_path, ruleSet.m_sha256));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGameDB(ruleSet.m_gameDB, ruleSet.m_path.c_str()));
    testing::internal::GetCapturedStderr();
    // The one database stands in both places, which gives 2 rule sets * 2 personas * 3 games = 12
    // records.
    results.m_ruleSets = {ruleSet, ruleSet};
    std::string error;
    ASSERT_TRUE(runGames(results.m_ruleSets, results.m_settings, 2, results.m_records, error)) << error;
    ASSERT_EQ(results.m_records.size(), 12u);

    ASSERT_TRUE(writeFileAtomically("run.json", formatJson(results), error)) << error;
    Results back;
    ASSERT_TRUE(readResults("run.json", back, error)) << error;
    // Comparing formatted text covers whatever the formats show. The CSV and the summary are built
    // from the results read back, so a changed score would show up in them.
    EXPECT_EQ(formatJson(back), formatJson(results));
    EXPECT_EQ(formatCsv(back), formatCsv(results));
    EXPECT_EQ(formatSummary(back), formatSummary(results));
    EXPECT_TRUE(sameRun(results, back, error));

    // The settings count as part of a run: a cap of 16 against 15 is enough for sameRun to refuse,
    // and the error names the difference.
    back.m_settings.m_maxMoves = 16;
    EXPECT_FALSE(sameRun(results, back, error));
    EXPECT_EQ(error, "move caps differ");
    EXPECT_FALSE(writeFileAtomically("no/such/folder/run.json", "x", error));
}

namespace
{

// The variables of one fake environment, for shardFromEnvironment.
const std::vector<std::pair<std::string, std::string>>* s_environment = nullptr;

// Returns null for a name that is not set, as getenv does. A plain function pointer carries no
// data, so the variables come through s_environment, which must be set before the call. The
// returned pointer is good as long as the case's strings live.
const char* fakeEnvironment(const char* a_name)
{
    for (const auto& entry : *s_environment)
        if (entry.first == a_name)
            return entry.second.c_str();
    return nullptr;
}

}  // namespace

// Shards count from 1. A Slurm task takes shard (id - min) / step + 1: with id 5, min 1, max 9 and
// step 2 the tasks are 1, 3, 5, 7 and 9, so it is shard 3 of 5. A Kubernetes index counts from 0,
// so index 15 becomes shard 16, and the number of shards has to be given after the slash, as in
// auto/16.
TEST(PlaytestShards, AutoReadsSlurmArraysAndKubernetesIndexedJobs)
{
    struct Case
    {
        const char* spec;
        std::vector<std::pair<std::string, std::string>> environment;
        int shard, shards;  // 0 for a refusal
        const char* message;
    } cases[] = {
        {"auto", {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "64"}}, 1, 64, ""},
        {"auto",
         {{"SLURM_ARRAY_TASK_ID", "15"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_MAX", "15"},
          {"SLURM_ARRAY_TASK_COUNT", "16"}},
         16, 16, ""},
        {"auto",
         {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "9"},
          {"SLURM_ARRAY_TASK_STEP", "2"}},
         3, 5, ""},
        {"auto/4", {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"}}, 2, 4, ""},
        {"auto/8", {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"}}, 0, 0,
         "--shard gives 8"},
        {"auto",
         {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"},
          {"SLURM_ARRAY_TASK_COUNT", "3"}},
         0, 0, "COUNT says 3"},
        {"auto", {{"SLURM_ARRAY_TASK_ID", "9"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"}}, 0, 0,
         "do not name a task"},
        {"auto", {{"SLURM_ARRAY_TASK_ID", "x"}}, 0, 0, "not a whole number"},
        {"auto/16", {{"JOB_COMPLETION_INDEX", "0"}}, 1, 16, ""},
        {"auto/16", {{"JOB_COMPLETION_INDEX", "15"}}, 16, 16, ""},
        {"auto/16", {{"JOB_COMPLETION_INDEX", "16"}}, 0, 0, "not below the completions count"},
        {"auto", {{"JOB_COMPLETION_INDEX", "3"}}, 0, 0, "needs its completions count"},
        {"auto", {}, 0, 0, "no Slurm array task"},
        {"auto/0", {{"JOB_COMPLETION_INDEX", "0"}}, 0, 0, "bad --shard"},
        {"automatic", {}, 0, 0, "bad --shard"},
    };
    for (const Case& c : cases)
    {
        s_environment = &c.environment;
        int shard = 0, shards = 0;
        std::string error;
        bool ok = shardFromEnvironment(c.spec, fakeEnvironment, shard, shards, error);
        EXPECT_EQ(ok, c.shard > 0) << c.spec << ": " << error;
        if (ok)
        {
            EXPECT_EQ(shard, c.shard) << c.spec;
            EXPECT_EQ(shards, c.shards) << c.spec;
        }
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << c.spec << ": " << error;
    }
}

TEST(PlaytestPersonas, SearchSpendsExactlyItsBudget)
{
    // A board with many legal swaps (five tile types), searched with budgets below, at and
    // above their number: every choice plays exactly the budget's rollouts, and plays a swap
    // that got one; below the number, the swaps that get one are distinct, and the same ones
    // for the same persona seed.
    GameDB rules;
    {
        // The folder is needed while loading; rules is used after the folder object is gone.
        TempWorkDir dir(TempWorkDir::WithGameFiles);
        ASSERT_TRUE(loadGameDB(rules));
    }
    Game game;
    game.m_gameDB = rules;
    game.m_simulated = true;
    game.m_ownDraws = true;
    // The fixed seed has to come before the deal if the deal is to draw from it.
    seedGameDraws(game, 5);
    ASSERT_TRUE(dealNewGame(game, 10, 10, 5));
    std::vector<Swap> legal;
    gameLegalSwaps(game, legal);
    const int n = int(legal.size());
    // At least 8 swaps keep the budgets 1, 2, n / 2 and n - 1 distinct and below n: for n = 8 the
    // list is 1, 2, 4, 7, 8, 9, 24 and 64.
    ASSERT_GE(n, 8);
    for (int budget : {1, 2, n / 2, n - 1, n, n + 1, 3 * n, 64})
    {
        SCOPED_TRACE("budget " + std::to_string(budget) + " of " + std::to_string(n) + " swaps");
        std::vector<size_t> firstTried[2];
        Swap chosen[2];
        for (int round = 0; round < 2; ++round)
        {
            // Both rounds start from a new player with the same seed. They share game and legal,
            // so comparing them also relies on chooseSwap leaving those two as they were.
            Player player;
            initPlayer(player, PersonaKind::Search, budget, rules);
            player.m_random.seed(11);
            chosen[round] = chooseSwap(player, game, legal);
            EXPECT_EQ(player.m_rollouts, budget);
            const std::vector<size_t>& first = player.m_firstRollouts;
            ASSERT_EQ(int(first.size()), n);
            // There is one entry per legal swap, and the leading min(budget, n) are the swaps that
            // got a rollout: 2 of them for budget 2, all n for budget 3 * n.
            firstTried[round].assign(first.begin(), first.begin() + std::min(budget, n));
            std::vector<size_t> sorted = firstTried[round];
            // Sorting a copy brings equal indices together for adjacent_find and keeps the trial
            // order for the comparison after the rounds.
            std::sort(sorted.begin(), sorted.end());
            EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
            // chooseSwap returns a swap and not its index, so the choice is matched by its four
            // coordinates.
            EXPECT_TRUE(std::any_of(firstTried[round].begin(), firstTried[round].end(), [&](size_t i) {
                return legal[i].x1 == chosen[round].x1 && legal[i].y1 == chosen[round].y1 &&
                       legal[i].x2 == chosen[round].x2 && legal[i].y2 == chosen[round].y2;
            }));
            releasePlayer(player);
        }
        // Compared in trial order, so both rounds must try the same swaps in the same sequence.
        EXPECT_EQ(firstTried[0], firstTried[1]);
        EXPECT_TRUE(chosen[0].x1 == chosen[1].x1 && chosen[0].y1 == chosen[1].y1 && chosen[0].x2 == chosen[1].x2 &&
                    chosen[0].y2 == chosen[1].y2);
    }
    destroyGame(game);
}
