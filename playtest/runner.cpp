/*
 * Plays the games of a run on several workers and gathers one record per game. runGames lists a
 * job for each game, rule set and persona, and maps shared memory that holds two counters and one
 * slot per job. Each worker runs workerLoop with its own Session: it takes the next job number
 * from a counter, plays it with playGame and stores the record in that job's slot. Afterwards
 * runGames loads the slots in report order. Seeds come from the run seed, the game number, the
 * move number and the persona's name, not from the worker or the order of play.
 */
#include "runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "personas.h"
#include "play.h"
#include "workers.h"

namespace
{

// SplitMix64's step. Each operation can be inverted, so different inputs give different 64-bit
// outputs; collisions appear only where a caller cuts the result to 32 bits. The addition comes
// first because the shifts and multiplications alone would turn 0 into 0.
uint64_t mix64(uint64_t a_x)
{
    a_x += 0x9e3779b97f4a7c15ull;
    a_x = (a_x ^ (a_x >> 30)) * 0xbf58476d1ce4e5b9ull;
    a_x = (a_x ^ (a_x >> 27)) * 0x94d049bb133111ebull;
    return a_x ^ (a_x >> 31);
}

// Indices into the rule sets and the settings' personas, and a game number counted over the whole
// run, not within the shard.
struct Job
{
    int m_ruleSet;
    int m_persona;
    int m_game;
};

// A row's place in shared memory: fixed fields, the depth buckets, then per pattern the
// fire count and the points.
const int c_fixedFields = 10;

// Counted in int64_t values, not bytes. With 5 patterns a slot takes 10 fixed fields, the depth
// buckets and 10 more values.
size_t recordStride(size_t a_patterns)
{
    return c_fixedFields + c_depthBuckets + 2 * a_patterns;
}

// The order written here must match loadRecord field by field, and a change to the fixed fields
// must also change c_fixedFields. The slot must have room for the record's patterns, and m_points
// must be as long as m_fired.
void storeRecord(const GameRecord& a_record, int64_t* a_slot)
{
    int64_t fixed[c_fixedFields] = {a_record.m_ruleSet, a_record.m_persona, a_record.m_game, a_record.m_seed,
                                    a_record.m_score,   a_record.m_moves,   a_record.m_cap,  a_record.m_steps,
                                    a_record.m_maxDepth, a_record.m_tilesRemoved};
    memcpy(a_slot, fixed, sizeof fixed);
    a_slot += c_fixedFields;
    for (int d = 0; d < c_depthBuckets; ++d)
        *a_slot++ = a_record.m_depths[d];
    for (size_t i = 0; i < a_record.m_fired.size(); ++i)
    {
        *a_slot++ = a_record.m_fired[i];
        *a_slot++ = a_record.m_points[i];
    }
}

// a_patterns is the record's own rule set's count, which may be smaller than the count the stride
// was sized for; the rest of the slot is then left unread.
void loadRecord(const int64_t* a_slot, size_t a_patterns, GameRecord& a_record)
{
    a_record.m_ruleSet = int(a_slot[0]);
    a_record.m_persona = int(a_slot[1]);
    a_record.m_game = int(a_slot[2]);
    a_record.m_seed = uint32_t(a_slot[3]);
    a_record.m_score = a_slot[4];
    a_record.m_moves = int(a_slot[5]);
    a_record.m_cap = a_slot[6] != 0;
    a_record.m_steps = int(a_slot[7]);
    a_record.m_maxDepth = int(a_slot[8]);
    a_record.m_tilesRemoved = a_slot[9];
    a_slot += c_fixedFields;
    for (int d = 0; d < c_depthBuckets; ++d)
        a_record.m_depths[d] = int(*a_slot++);
    a_record.m_fired.assign(a_patterns, 0);
    a_record.m_points.assign(a_patterns, 0);
    for (size_t i = 0; i < a_patterns; ++i)
    {
        a_record.m_fired[i] = int(*a_slot++);
        a_record.m_points[i] = *a_slot++;
    }
}

struct Shared
{
    // Number of the next job to hand out. It runs past the job count at the end, since a worker
    // finds out that nothing is left by taking a number too high.
    std::atomic<int64_t> m_next;
    // Games whose records are fully stored; feeds the progress line and the final check in
    // runGames.
    std::atomic<int64_t> m_done;
};

void workerLoop(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings, const std::vector<Job>& a_jobs,
                Shared* a_shared, int64_t* a_slots, size_t a_stride)
{
    Session session;
    initSession(session, a_ruleSets, a_settings);
    GameRecord record;
    while (true)
    {
        // The atomic add gives each number to one worker, so no two play the same job or write the
        // same slot. A number taken just as workerGoesOn turns false is dropped and its game stays
        // unplayed, which keeps m_done below the job count.
        int64_t next = a_shared->m_next.fetch_add(1);
        if (next >= int64_t(a_jobs.size()) || !workerGoesOn())
            break;
        const Job& job = a_jobs[size_t(next)];
        playGame(session, a_settings, job.m_ruleSet, job.m_persona, job.m_game, record, nullptr);
        storeRecord(record, a_slots + size_t(next) * a_stride);
        // Counted only after the slot is written, so m_done never includes a game whose record is
        // still incomplete.
        a_shared->m_done.fetch_add(1);
    }
}

// Redraws one line in place through the carriage return. With 250 of 1000 games done in 10
// seconds, 7 of the 30 marks are filled, the rate is 25 games/s and 0:30 is left. An empty run
// shows a full bar, and a zero time or count gives 0 instead of a division by zero.
void drawProgress(int64_t a_done, int64_t a_total, double a_seconds)
{
    const int width = 30;
    int filled = a_total > 0 ? int(width * a_done / a_total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    double rate = a_seconds > 0 ? a_done / a_seconds : 0.0;
    double left = rate > 0 ? (a_total - a_done) / rate : 0.0;
    fprintf(stderr, "\r[%s] %lld/%lld games  %.0f games/s  %d:%02d left ", bar, (long long)a_done,
            (long long)a_total, rate, int(left) / 60, int(left) % 60);
    fflush(stderr);
}

}  // namespace

// Neither rule set nor persona enters the seed, so a given game number starts from the same seed
// for all of them and their results can be compared game by game.
uint32_t gameSeed(uint64_t a_runSeed, int a_game)
{
    return uint32_t(mix64(mix64(a_runSeed) + uint64_t(a_game)));
}

// The game seed fills the upper 32 bits and the move the lower, so each pair enters the mix as its
// own number: seed 5, move 2 becomes 21474836482. The result's upper half is kept.
uint32_t moveSeed(uint32_t a_gameSeed, int a_move)
{
    return uint32_t(mix64((uint64_t(a_gameSeed) << 32) | uint32_t(a_move)) >> 32);
}

// Mixes the name in so that personas sharing a game seed still get different random streams of
// their own.
uint64_t personaSeed(uint32_t a_gameSeed, const std::string& a_persona)
{
    uint64_t hash = 1469598103934665603ull;  // FNV-1a of the name
    for (unsigned char c : a_persona)
        hash = (hash ^ c) * 1099511628211ull;
    return mix64(hash ^ a_gameSeed);
}

// Players lie in one flat list, rule set by rule set: with 3 personas, rule set 1 and persona 2 is
// entry 5. playGame computes the same index, so the two must change together.
void initSession(Session& a_session, const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings)
{
    a_session.m_personas = a_settings.m_personas.size();
    a_session.m_games.resize(a_ruleSets.size());
    a_session.m_players.resize(a_ruleSets.size() * a_session.m_personas);
    for (size_t r = 0; r < a_ruleSets.size(); ++r)
    {
        a_session.m_games[r].m_gameDB = a_ruleSets[r].m_gameDB;
        a_session.m_games[r].m_ownDraws = true;
        for (size_t p = 0; p < a_session.m_personas; ++p)
        {
            // Declared inside the loop so that each persona starts from the defaults and a budget
            // parsed for one does not carry over to the next.
            PersonaKind kind = PersonaKind::Random;
            int budget = a_settings.m_budget;
            parsePersona(a_settings.m_personas[p], kind, budget);
            initPlayer(a_session.m_players[r * a_session.m_personas + p], kind, budget, a_ruleSets[r].m_gameDB);
        }
    }
}

void releaseSession(Session& a_session)
{
    for (Game& game : a_session.m_games)
        destroyGame(game);
    for (Player& player : a_session.m_players)
        releasePlayer(player);
}

// Plays one game from deal to end and fills a_record afresh. m_cap stays false when the game ends
// by itself, has no legal swap or could not be dealt; it is set only when the move limit is
// reached or a move is cut short. a_replay may be null; otherwise it receives the starting board
// and each move.
void playGame(Session& a_session, const PlaytestSettings& a_settings, int a_ruleSet, int a_persona, int a_game,
              GameRecord& a_record, Replay* a_replay)
{
    Game& game = a_session.m_games[size_t(a_ruleSet)];
    Player& player = a_session.m_players[size_t(a_ruleSet) * a_session.m_personas + size_t(a_persona)];
    const std::string& persona = a_settings.m_personas[size_t(a_persona)];

    size_t patterns = game.m_gameDB.m_patterns.size();
    a_record = GameRecord();
    a_record.m_ruleSet = a_ruleSet;
    a_record.m_persona = a_persona;
    a_record.m_game = a_game;
    a_record.m_seed = gameSeed(a_settings.m_seed, a_game);
    a_record.m_fired.assign(patterns, 0);
    a_record.m_points.assign(patterns, 0);

    // The session's game is reused, so what the previous game left must go before the new deal.
    // The draws are then seeded before dealNewGame, because the deal itself must follow from the
    // record's seed.
    destroyGame(game);
    // Only a replay that asks for them shows the rules' own lines; nobody else reads them.
    bool verbose = a_replay && a_replay->m_rulesLines;
    game.m_simulated = !verbose;
    seedGameDraws(game, a_record.m_seed);
    player.m_random.seed(personaSeed(a_record.m_seed, personaBaseName(persona)));
    if (!dealNewGame(game, a_settings.m_width, a_settings.m_height, a_settings.m_tileTypes))
        return;  // no board could be dealt: a game without a move
    // Copies the board as it stands at the call, so later moves do not alter what a replay has
    // kept.
    auto cells = [&] {
        const Board& board = game.m_board;
        return std::vector<int>(board.m_board, board.m_board + board.m_width * board.m_height);
    };
    if (a_replay)
    {
        a_replay->m_start = cells();
        a_replay->m_moves.clear();
    }

    std::vector<Swap> legal;
    for (int move = 0; move < a_settings.m_maxMoves; ++move)
    {
        gameLegalSwaps(game, legal);
        if (legal.empty())
            return;
        // The persona looks ahead on a simulated scratch game: its lookahead prints nothing.
        Swap swap = chooseSwap(player, game, legal);
        // Each move gets a fresh seed, so its draws do not depend on how many numbers the deal or
        // earlier moves used up. Seeding comes after chooseSwap, so the persona has chosen before
        // this move's draws are set.
        uint32_t seed = moveSeed(a_record.m_seed, move);
        seedGameDraws(game, seed);
        ReplayMove* told = nullptr;
        if (a_replay)
        {
            a_replay->m_moves.emplace_back();
            // Valid only until the next emplace_back may move the list, hence fetched anew for
            // each move.
            told = &a_replay->m_moves.back();
            told->m_swap = swap;
            told->m_seed = seed;
        }
        SwapOutcome result = playSwap(game, swap, &a_record, told ? &told->m_steps : nullptr);
        ++a_record.m_moves;
        // Copied after every move, so the record is up to date at whichever exit the game takes.
        a_record.m_score = game.m_score;
        if (told)
        {
            told->m_board = cells();
            told->m_score = a_record.m_score;
        }
        if (result.m_ended)
            return;
        if (result.m_cut)
            break;  // a game that cannot go on counts as stopped by a limit, like the cap
    }
    a_record.m_cap = true;
}

// Zero or less asks for all usable cores; more than there are is lowered with a note on standard
// error. On 8 cores, 0 and 16 both give 8, and 3 gives 3.
int workerCount(int a_requested)
{
    const int cores = usableCores();
    if (a_requested <= 0)
        return cores;
    if (a_requested > cores)
        fprintf(stderr, "playtest: --jobs %i is more than the %i cores this process may use; %i workers play\n",
                a_requested, cores, cores);
    return std::min(a_requested, cores);
}

// An estimate that leans high: every row is charged for the largest pattern count of the rule
// sets. Needs m_shards of at least 1.
uint64_t runMemoryBytes(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings)
{
    size_t patterns = 0;
    for (const RuleSet& ruleSet : a_ruleSets)
        patterns = std::max(patterns, ruleSet.m_gameDB.m_patterns.size());
    // The added one covers the remainder of the division: 1000 games in 3 shards count as 334
    // each.
    const uint64_t games =
        uint64_t(a_settings.m_games) / uint64_t(a_settings.m_shards) + 1;
    const uint64_t rows = games * a_ruleSets.size() * a_settings.m_personas.size();
    // Per row: its slot in shared memory, its job, its record with its two per-pattern
    // lists, and its lines in the CSV and JSON texts, which are made whole before written.
    const uint64_t perRow = recordStride(patterns) * sizeof(int64_t) + sizeof(Job) + sizeof(GameRecord) + 64 +
                            patterns * (sizeof(int) + sizeof(int64_t)) + 2 * (200 + 24 * patterns);
    return rows * perRow;
}

// a_error must come in empty, since its being empty decides whether records are loaded and true is
// returned. On failure a_records is left as it was.
bool runGames(const std::vector<RuleSet>& a_ruleSets, const PlaytestSettings& a_settings, int a_jobs,
              std::vector<GameRecord>& a_records, std::string& a_error, int a_firstGame)
{
    // The placement of records below relies on this loop order and on a shard taking whole games,
    // so that the job count is a multiple of rule sets times personas.
    std::vector<Job> jobs;
    for (int game = a_firstGame; game < a_settings.m_games; ++game)
    {
        if (!inShard(game, a_settings.m_shard, a_settings.m_shards))
            continue;
        for (int ruleSet = 0; ruleSet < int(a_ruleSets.size()); ++ruleSet)
            for (int persona = 0; persona < int(a_settings.m_personas.size()); ++persona)
                jobs.push_back({ruleSet, persona, game});
    }
    // All slots share the stride of the largest rule set, so a job's slot is found by
    // multiplication alone.
    size_t patterns = 0;
    for (const RuleSet& ruleSet : a_ruleSets)
        patterns = std::max(patterns, ruleSet.m_gameDB.m_patterns.size());
    size_t stride = recordStride(patterns);
    size_t bytes = sizeof(Shared) + jobs.size() * stride * sizeof(int64_t);
    void* memory = sharedMemory(bytes);
    if (!memory)
    {
        a_error = "cannot map memory for the results";
        return false;
    }
    // Both counters must be zero before the first worker starts. The slots follow directly behind
    // them.
    Shared* shared = new (memory) Shared{{0}, {0}};
    int64_t* slots = reinterpret_cast<int64_t*>(static_cast<char*>(memory) + sizeof(Shared));

    // No more workers than jobs, but at least one even when the shard holds no game; that worker
    // finds nothing to take and leaves.
    int workers = std::max(1, std::min(a_jobs, int(jobs.size())));
    const auto start = std::chrono::steady_clock::now();
    const auto drawn = [&](bool a_last) {
        drawProgress(shared->m_done.load(), int64_t(jobs.size()),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (a_last)
            fprintf(stderr, "\n");
    };
    // Progress is drawn only on a terminal; otherwise an empty function is passed, which keeps
    // carriage returns out of redirected output.
    runWorkers(
        workers, [&] { workerLoop(a_ruleSets, a_settings, jobs, shared, slots, stride); },
        errorIsTerminal() ? std::function<void(bool)>(drawn) : std::function<void(bool)>(), a_error);
    // Catches jobs that were taken but never finished when runWorkers itself reported no error;
    // their slots hold no complete record.
    if (a_error.empty() && shared->m_done.load() != int64_t(jobs.size()))
        a_error = "workers finished without playing every game";

    if (a_error.empty())
    {
        // The jobs go game by game, each game's rule sets and personas in turn; the records
        // go rule set by rule set, persona by persona, game by game: each job's record is
        // put straight into its place.
        const size_t combinations = a_ruleSets.size() * a_settings.m_personas.size();
        // Example with 2 rule sets, 2 personas and 3 games: job 5 is combination 1 (rule set 0,
        // persona 1) of the second game, so it goes to 1 * 3 + 1 = 4.
        const size_t games = jobs.size() / combinations;
        a_records.resize(jobs.size());
        for (size_t j = 0; j < jobs.size(); ++j)
        {
            loadRecord(slots + j * stride, a_ruleSets[size_t(jobs[j].m_ruleSet)].m_gameDB.m_patterns.size(),
                       a_records[(j % combinations) * games + j / combinations]);
        }
    }
    releaseSharedMemory(memory, bytes);
    return a_error.empty();
}
