/*
 * Drives a whole cascade training run and reports it line by line through a caller-given callback.
 * execute parses the options, and train then runs readInputs, startCascade, one trainStage per
 * stage and finish. Each stage takes the positives that the cascade so far still accepts, mines
 * negatives, builds a feature table, boosts the stage and appends it with addStage, which writes
 * the cascade file once there are two stages. Training ends early by setting endReason_, which
 * stops the stage loop. stageOpen_ tracks a stage block begun but not yet ended, so that fail and
 * finish can close it.
 */
#include "tools/quellar/CascadeTraining.h"

#include "formats/cascade/CascadeXmlWriter.h"

#include "platform/AtomicFile.h"
#include "platform/SystemLoad.h"

#include "tools/common/ToolNumbers.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolProtocol.h"
#include "tools/quellar/CascadeEvaluator.h"
#include "tools/quellar/FeaturePool.h"
#include "tools/quellar/NegativeMiner.h"
#include "tools/quellar/Parallel.h"
#include "tools/quellar/SampleSet.h"
#include "tools/quellar/StageTrainer.h"
#include "tools/quellar/TrainingInputs.h"
#include "tools/quellar/TrainingOptions.h"
#include "tools/quellar/TrainingProtocol.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
using toolcommon::formatInteger;
using toolcommon::formatReal;

namespace quellar {

namespace {

// The memory the machine can give without swapping, in MiB; -1 where it cannot be read.
long long availableMemoryMiB()
{
    const auto memory = platform::readMemoryFigures();
    // The figure is read in KiB; integer division by 1024 rounds down, so 1535 KiB becomes 1 MiB.
    return memory ? static_cast<long long>(memory->availableKiB / 1024) : -1;
}

class Training {
public:
    explicit Training(const std::function<void(const std::string&)>& line) : line_(line) {}

    int execute(const std::vector<std::string>& arguments);

private:
    void say(const std::string& text) { line_(text); }
    int fail(const std::string& error)
    {
        if (stageOpen_)
            say(protocol::kEnd);
        stageOpen_ = false;
        say("Error: " + error);
        say(protocol::kError);
        return toolcommon::kExitFailure;
    }
    void endStage()
    {
        say(protocol::kEnd);
        stageOpen_ = false;
    }

    // The steps of a run, in order. Each returns kExitSuccess to go on or a failure's exit code.
    int train();
    int readInputs();
    int readPositives();
    int readNegatives();
    int checkPoolFits();
    // The data folder is a folder and a file can be made in it. At the start (makeMissing false)
    // one that exists is checked; once the inputs are read a missing one is made, then checked.
    int checkDataFolder(bool makeMissing);
    int checkExistingDataFolder() { return checkDataFolder(false); }
    int prepareDataFolder() { return checkDataFolder(true); }
    void limitCachesToMemory();
    void startCascade();
    // One stage: its positives and negatives, its weak classifiers, the cascade written. Sets
    // endReason_ when training ends at this stage.
    int trainStage(int k);
    int finish();

    bool takePositives(SampleSet& samples, std::size_t& read);
    int addStage(const cascade::Stage& poolStage);

    // Holds a reference to the caller's callback, so that callback must outlive the Training
    // object.
    const std::function<void(const std::string&)>& line_;
    TrainingOptions options_;
    PositiveSamples positives_;
    NegativeImages negatives_;
    std::optional<FeaturePool> pool_;
    std::unique_ptr<NegativeMiner> miner_;
    FeatureTableMemory tableMemory_; // handed from each stage's table to the next
    StageSettings settings_;
    cascade::CascadeModel cascade_;
    // Keeps one cascade entry for each pool feature, however many stages use it.
    std::map<int, int> modelFeatureOf_; // pool index -> cascade feature index
    std::string cascadePath_;
    std::string endReason_;
    double expectedRate_ = 0.; // of reported windows, for sizing the next stage's mining
    bool stageOpen_ = false;
};

void Training::limitCachesToMemory()
{
    const long long available = availableMemoryMiB();
    if (available < 0)
        return;
    // Leaves 512 MiB of headroom. With 4096 MiB available, usable is 3584, and an 8192 MiB buffer
    // is cut to 3584. Below 512 MiB, both buffers drop to 0.
    const long long usable = std::max(0LL, available - 512);
    namespace option = toolcommon::protocol::option;
    for (auto [value, name] :
         {std::pair<long long*, const char*>{&options_.precalcValBufSizeMiB, option::kPrecalcValBufSize},
          std::pair<long long*, const char*>{&options_.precalcIdxBufSizeMiB, option::kPrecalcIdxBufSize}}) {
        if (*value > usable) {
            say("-" + std::string(name) + " " + formatInteger(*value) + " MiB is more than this machine can give; using " +
                formatInteger(usable) + " MiB.");
            *value = usable;
        }
    }
}

int Training::checkDataFolder(bool makeMissing)
{
    std::error_code ec;
    const fs::path folder(options_.dataFolder);
    const auto status = fs::status(folder, ec);
    // A status that cannot be read counts as not existing, so that case falls through to the
    // missing-folder path.
    if (fs::exists(status) && !fs::is_directory(status))
        return fail("The data folder " + options_.dataFolder + " is a file.");
    // The path is set even when the folder is missing, because later steps and messages use it.
    cascadePath_ = (fs::absolute(folder, ec) / kCascadeFileName).lexically_normal().string();
    if (!fs::exists(status)) {
        if (!makeMissing)
            return toolcommon::kExitSuccess;
        if (!fs::create_directories(folder, ec))
            return fail("Cannot create the data folder " + options_.dataFolder + ".");
    }
    // The cascade is first written after the second stage; a folder where no file can be made
    // (read-only, /proc) must show before any training. The probe is the cascade's own
    // temporary file, made beside it and removed at once: an earlier cascade.xml is untouched.
    platform::AtomicFile probe(cascadePath_);
    if (!probe.open())
        return fail(probe.error());
    probe.discard();
    if (makeMissing && fs::exists(cascadePath_, ec))
        say("The earlier " + cascadePath_ + " will be replaced once two stages are trained.");
    return toolcommon::kExitSuccess;
}

bool Training::takePositives(SampleSet& samples, std::size_t& read)
{
    // An evaluator of step width + 1 must match each record's integral image. Before the first
    // stage the cascade has no stages, so every record that is not refused as flat is accepted.
    const CascadeEvaluator evaluator(cascade_, options_.width + 1);
    const bool haar = options_.featureType == cascade::FeatureType::Haar;
    const auto wanted = static_cast<std::size_t>(options_.numPos);
    read = 0;
    // Records are read from the start at every stage. read counts each record examined, accepted
    // or not, and the loop stops once enough positives are taken or the records run out.
    for (std::size_t i = 0; i < positives_.size() && samples.positiveCount() < wanted; ++i) {
        ++read;
        const cv::Mat record = positives_.record(i);
        const IntegralImage integral(record, haar);
        if (evaluator.evaluate(integral, 0, 0).accepted)
            samples.add(record, true);
    }
    return samples.positiveCount() >= wanted;
}

int Training::execute(const std::vector<std::string>& arguments)
{
    if (asksForUsage(arguments)) {
        for (const std::string& text : usageLines())
            say(text);
        return toolcommon::kExitSuccess;
    }
    say("Brix Quellar: cascade training");
    OptionsResult parsed = parseTrainingOptions(arguments);
    if (!parsed.ok)
        return fail(parsed.error);
    options_ = parsed.options;
    try {
        for (const std::string& text : parsed.defaultLines)
            say(text);
        return train();
    } catch (const std::bad_alloc&) {
        // The cascade.xml of the last finished stage is whole: it was renamed into place.
        return fail("Out of memory; lower the pre-calc buffer sizes or use fewer samples.");
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem)
            return fail("Out of memory; lower the pre-calc buffer sizes or use fewer samples.");
        return fail("OpenCV: " + e.msg);
    }
}

int Training::train()
{
    int result = readInputs();
    if (result != toolcommon::kExitSuccess)
        return result;
    startCascade();
    // The loop ends after numStages stages or as soon as a stage sets endReason_; finish then
    // reports that reason.
    for (int k = 1; k <= options_.numStages && endReason_.empty(); ++k) {
        result = trainStage(k);
        if (result != toolcommon::kExitSuccess)
            return result;
    }
    return finish();
}

int Training::readInputs()
{
    // A thread count of 0 means one thread for each hardware thread.
    if (options_.numThreads == 0)
        options_.numThreads = hardwareThreads();
    limitCachesToMemory();
    for (const std::string& text : effectiveSettingsLines(options_))
        say(text);
    // The order matters. A data folder path that names a file is caught before slow input reading,
    // and a missing folder is made only after all inputs have passed, so a failed run leaves no
    // new folder.
    for (int (Training::*step)() : {&Training::checkExistingDataFolder, &Training::readPositives, &Training::readNegatives,
                                    &Training::checkPoolFits, &Training::prepareDataFolder}) {
        const int result = (this->*step)();
        if (result != toolcommon::kExitSuccess)
            return result;
    }
    return toolcommon::kExitSuccess;
}

int Training::readPositives()
{
    std::string error;
    if (!positives_.load(options_.vecPath, options_.width, options_.height, error))
        return fail(error);
    const std::size_t usable = positives_.usableCount(options_.featureType);
    say("Vec file holds " + formatInteger(static_cast<long long>(positives_.size())) + " samples, " +
        formatInteger(static_cast<long long>(usable)) + " usable.");
    if (usable == 0)
        return fail("No sample of the vec file " + options_.vecPath + " is usable (all are flat).");
    // numPos is lowered to the usable count, so that takePositives can at least fill the first
    // stage from the vec file.
    if (static_cast<std::size_t>(options_.numPos) > usable) {
        say("-" + std::string(toolcommon::protocol::option::kNumPos) + " " + formatInteger(options_.numPos) + " is more than the " +
            formatInteger(static_cast<long long>(usable)) + " usable samples; using " +
            formatInteger(static_cast<long long>(usable)) + ".");
        options_.numPos = static_cast<long long>(usable);
    }
    return toolcommon::kExitSuccess;
}

int Training::readNegatives()
{
    std::string skipped, error;
    const bool negativesLoaded = negatives_.load(options_.negativeListPath, options_.width, options_.height, skipped, error);
    for (const std::string& line : negatives_.unreadableLines())
        say(line);
    // What was passed over is named before the error too: it is why no image is usable.
    if (!skipped.empty())
        say(skipped);
    if (!negativesLoaded)
        return fail(error);
    say("Negative images: " + formatInteger(static_cast<long long>(negatives_.size())) + " usable.");
    return toolcommon::kExitSuccess;
}

int Training::checkPoolFits()
{
    // The pool is held whole; a large window's pool could take more memory than the machine has,
    // and the system might kill the run before an allocation fails.
    const std::size_t poolSize = FeaturePool::count(options_.featureType, options_.width, options_.height, options_.mode);
    const long long available = availableMemoryMiB();
    // Bytes are shifted to MiB, then capped at 2^40 MiB so the value fits a long long. The same
    // 512 MiB headroom as for the caches applies.
    const long long poolMiB = static_cast<long long>(std::min<std::size_t>(FeaturePool::bytesFor(poolSize) >> 20, 1ULL << 40));
    if (available >= 0 && poolMiB > std::max(0LL, available - 512))
        return fail("The feature pool of " + formatInteger(static_cast<long long>(std::min<std::size_t>(poolSize, 1ULL << 62))) +
                    " features for -w " + formatInteger(options_.width) + " -h " + formatInteger(options_.height) +
                    " needs " + formatInteger(poolMiB) + " MiB, more than this machine can give; use a smaller window.");
    return toolcommon::kExitSuccess;
}

void Training::startCascade()
{
    pool_ = options_.featureType == cascade::FeatureType::Haar
                ? FeaturePool::haar(options_.width, options_.height, options_.mode)
                : FeaturePool::lbp(options_.width, options_.height);
    say("Feature pool: " + formatInteger(static_cast<long long>(pool_->size())) + " features.");
    cascade_.featureType = options_.featureType;
    cascade_.width = options_.width;
    cascade_.height = options_.height;
    cascade_.parameters = options_.cascadeParameters();
    // The miner keeps its state across stages and takes its seed and thread count from the
    // options.
    miner_ = std::make_unique<NegativeMiner>(negatives_, options_.width, options_.height, options_.seed, options_.numThreads);
    settings_.learner = LearnerSettings{options_.boostType, options_.maxDepth, options_.weightTrimRate, options_.numThreads};
    settings_.minHitRate = options_.minHitRate;
    settings_.maxFalseAlarmRate = options_.maxFalseAlarmRate;
    settings_.maxWeakCount = options_.maxWeakCount;
}

namespace {

// Where a stage's time goes, for the line that ends the stage.
class PhaseClock {
public:
    // Runs `work` and adds its time to the phase.
    template <class Work>
    auto time(double& phase, const Work& work)
    {
        const auto start = std::chrono::steady_clock::now();
        // The work's result is returned to the caller, so the timed call can stand in place of the
        // plain one.
        auto result = work();
        phase += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    }
    double total() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

    double positives = 0, negatives = 0, values = 0, weak = 0, file = 0;

private:
    // Set at construction, so total() measures from the start of trainStage.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string seconds(double value)
{
    return toolcommon::formatFixed(value, 2) + " s";
}

} // namespace

int Training::trainStage(int k)
{
    PhaseClock clock;
    say(protocol::stageTag(k));
    say(protocol::kBegin);
    // The early returns below leave the stage block open on purpose; finish closes it after naming
    // the end reason.
    stageOpen_ = true;

    SampleSet samples(options_.width, options_.height, options_.featureType);
    samples.reserve(static_cast<std::size_t>(options_.numPos + options_.numNeg));
    std::size_t read = 0;
    const bool enoughPositives = clock.time(clock.positives, [&] { return takePositives(samples, read); });
    say("Positives: " + formatInteger(static_cast<long long>(samples.positiveCount())) + " taken, " +
        formatInteger(static_cast<long long>(read)) + " read");
    if (!enoughPositives) {
        endReason_ = "only " + formatInteger(static_cast<long long>(samples.positiveCount())) + " of " +
                     formatInteger(options_.numPos) + " positives pass the cascade";
        return toolcommon::kExitSuccess;
    }
    const MiningResult mined = clock.time(clock.negatives, [&] {
        return miner_->mine(cascade_, static_cast<std::size_t>(options_.numNeg), options_.acceptanceRatioBreakValue,
                            samples, expectedRate_);
    });
    say("Negatives: " + formatInteger(static_cast<long long>(mined.kept)) + " kept of " +
        formatInteger(static_cast<long long>(mined.found)) + " found in " +
        formatInteger(static_cast<long long>(mined.tried)) + " windows tried");
    say(protocol::acceptanceRatioTag(mined.ratio()));
    // A stage is never ended here at k = 1: at that point the cascade has no stages, and every
    // tried window counts as found.
    if (k >= 2 && mined.ratio() < options_.acceptanceRatioBreakValue) {
        endReason_ = "the acceptance ratio " + formatReal(mined.ratio(), 6) + " is below the break value " +
                     formatReal(options_.acceptanceRatioBreakValue, 6);
        return toolcommon::kExitSuccess;
    }
    if (mined.kept < static_cast<std::size_t>(options_.numNeg)) {
        endReason_ = mined.exhausted ? "every window of the negative images was tried and only " +
                                           formatInteger(static_cast<long long>(mined.kept)) + " of " +
                                           formatInteger(options_.numNeg) + " were kept"
                                     : "only " + formatInteger(static_cast<long long>(mined.kept)) + " of " +
                                           formatInteger(options_.numNeg) + " negative windows were found";
        return toolcommon::kExitSuccess;
    }

    // MiB to bytes; no machine has 2^40 MiB, so larger values mean "no limit".
    const auto mib = [](long long value) { return static_cast<std::size_t>(std::min(value, 1LL << 40)) << 20; };
    const CachePlan plan = planCaches(pool_->type(), pool_->size(), samples.size(), mib(options_.precalcValBufSizeMiB),
                                      mib(options_.precalcIdxBufSizeMiB));
    const auto table = clock.time(clock.values, [&] {
        // tableMemory_ lets each stage's table reuse memory handed on from the table of the stage
        // before.
        return std::make_unique<FeatureTable>(*pool_, samples, plan, options_.numThreads, &tableMemory_);
    });
    say(protocol::stageTableHeader());
    const StageOutcome outcome = clock.time(clock.weak, [&] {
        return quellar::trainStage(samples, *table, settings_,
                                   [this](const StageRow& row) { say(protocol::stageTableRow(row)); });
    });
    if (outcome.stage.trees.empty()) {
        endReason_ = "no feature separates the positives from the negatives";
        return toolcommon::kExitSuccess;
    }
    // A false-alarm rate of 1 means the stage passes every negative. It is not added to the
    // cascade.
    if (outcome.falseAlarm() >= 1.) {
        endReason_ = "stage " + formatInteger(k) + " rejects no negative and is dropped";
        return toolcommon::kExitSuccess;
    }
    // With an acceptance ratio of 0.01 and a false-alarm rate of 0.5, the next stage's mining
    // expects 0.005 of the tried windows to be reported.
    expectedRate_ = mined.ratio() * outcome.falseAlarm();
    const int result = clock.time(clock.file, [&] { return addStage(outcome.stage); });
    if (result != toolcommon::kExitSuccess)
        return result;
    say("Stage " + formatInteger(k) + " took " + seconds(clock.total()) + ": positives " + seconds(clock.positives) +
        ", negatives " + seconds(clock.negatives) + ", feature values " + seconds(clock.values) +
        ", weak classifiers " + seconds(clock.weak) + ", cascade file " + seconds(clock.file) +
        ". Cache: values for " + formatInteger(static_cast<long long>(table->cachedValues())) + " of " +
        formatInteger(static_cast<long long>(pool_->size())) + " features, orders for " +
        formatInteger(static_cast<long long>(table->cachedOrders())) + " of " +
        formatInteger(static_cast<long long>(pool_->size())));
    endStage();
    // Setting the reason at the last stage ends the loop in train with a message instead of
    // silence.
    if (k == options_.numStages)
        endReason_ = "all " + formatInteger(options_.numStages) + " stages are trained";
    return toolcommon::kExitSuccess;
}

int Training::finish()
{
    // The reason is said before endStage, so for a stage that ended early it falls inside that
    // stage's block.
    say("Training ends: " + endReason_ + ".");
    if (stageOpen_)
        endStage();
    // No file exists for fewer than two stages, because addStage writes only from the second stage
    // on.
    if (cascade_.stages.size() < 2)
        return fail("Fewer than two stages could be trained; no cascade written.");
    say("Cascade: " + cascadePath_ + ", " + formatInteger(static_cast<long long>(cascade_.stages.size())) + " stages");
    return toolcommon::kExitSuccess;
}

int Training::addStage(const cascade::Stage& poolStage)
{
    // The pool's features that the stage uses join the cascade's own list.
    cascade::Stage stage = poolStage;
    for (cascade::WeakTree& tree : stage.trees)
        for (cascade::TreeNode& node : tree.nodes) {
            // The candidate index is the feature count taken before the push. For example, the
            // first pool feature used gets cascade index 0, and a later stage reusing it finds the
            // existing entry and gets 0 again.
            const auto [it, isNew] = modelFeatureOf_.try_emplace(node.featureIndex, static_cast<int>(cascade_.featureCount()));
            if (isNew) {
                if (pool_->type() == cascade::FeatureType::Haar)
                    cascade_.haarFeatures.push_back(pool_->haarFeature(static_cast<std::size_t>(node.featureIndex)));
                else
                    cascade_.lbpFeatures.push_back(pool_->lbpFeature(static_cast<std::size_t>(node.featureIndex)));
            }
            // The copied stage now refers to the cascade's own feature list instead of the pool.
            node.featureIndex = it->second;
        }
    cascade_.stages.push_back(std::move(stage));
    const auto count = static_cast<long long>(cascade_.stages.size());
    say("Stage " + formatInteger(count) + ": " +
        formatInteger(static_cast<long long>(cascade_.stages.back().trees.size())) + " weak classifiers");
    if (count >= 2) {
        std::string error;
        // On a write error the run fails, and the cascade from the previous write stays as it was.
        if (!cascade::writeCascade(cascade_, cascadePath_, error))
            return fail(error);
        say("Cascade written: " + cascadePath_ + " (" + formatInteger(count) + " stages)");
    }
    return toolcommon::kExitSuccess;
}

} // namespace

int trainCascade(const std::vector<std::string>& arguments, const std::function<void(const std::string&)>& line)
{
    // Each call builds a fresh Training, so no options or samples carry over between runs.
    Training training(line);
    return training.execute(arguments);
}

} // namespace quellar
