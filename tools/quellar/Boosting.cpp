/*
 * Grows one boosted weak tree per call and keeps each sample's weight and running sums between
 * calls. addWeakTree normalises the weights, marks the heaviest samples to use, computes each
 * sample's response for the boost type, and then grows the tree one level at a time. At each
 * level, every splittable frontier node gets the best split found by a parallel search over all
 * features: a threshold for Haar values swept in sorted order, or a code subset for LBP codes
 * ordered by mean response. The nodes are then flattened breadth-first into a WeakTree, and each
 * sample's weight is updated from the leaf it reached.
 */
#include "tools/quellar/Boosting.h"

#include "tools/quellar/Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quellar {

// Higher is always better. Discrete scores minus the weighted error when each side predicts its
// heavier class: left 0.3 positive/0.1 negative and right 0.05/0.55 give -(0.1 + 0.05) = -0.15.
// Real scores minus twice the sum, over both sides, of sqrt(positive × negative weight).
double splitScore(BoostType type, const NodeStats& left, const NodeStats& right)
{
    switch (type) {
    case BoostType::Discrete:
        return -(std::min(left.positiveWeight, left.negativeWeight) + std::min(right.positiveWeight, right.negativeWeight));
    case BoostType::Real:
        return -2. * (std::sqrt(std::max(0., left.positiveWeight * left.negativeWeight)) +
                      std::sqrt(std::max(0., right.positiveWeight * right.negativeWeight)));
    case BoostType::Gentle:
    case BoostType::Logit:
        break;
    }
    // Weighted least squares: the fitted leaves remove sum(w r)^2 / sum(w) from each side.
    const auto fit = [](const NodeStats& s) { return s.weight > 0 ? s.weightedResponse * s.weightedResponse / s.weight : 0.; };
    return fit(left) + fit(right);
}

float splitThreshold(float lower, float upper)
{
    // The midpoint is taken in double so the sum cannot overflow a float. For two adjacent floats
    // the midpoint can round down to lower, and since values below the threshold go left, lower
    // would then go right with upper; the next float above lower keeps them apart.
    float t = static_cast<float>((static_cast<double>(lower) + static_cast<double>(upper)) / 2.);
    if (!(t > lower))
        t = std::nextafter(lower, std::numeric_limits<float>::infinity());
    return t;
}

// Marks the heaviest samples, in falling weight order, until their running weight reaches rate ×
// total. With weights 0.4, 0.3, 0.2, 0.1 and rate 0.6, 0.4 is taken (0.4 < 0.6), then 0.3 (0.7),
// and the loop stops. The stable sort keeps equal weights in index order, and a rate of 1 or more
// marks every sample.
void trimByWeight(const std::vector<double>& weights, const SampleSet& samples, double rate,
                  std::vector<std::uint8_t>& trimmed)
{
    const std::size_t n = weights.size();
    trimmed.assign(n, 0);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return weights[a] > weights[b]; });
    const double total = std::accumulate(weights.begin(), weights.end(), 0.);
    double reached = 0;
    std::size_t positives = 0, negatives = 0;
    for (std::uint32_t i : order) {
        if (rate < 1. && reached >= rate * total)
            break;
        trimmed[i] = 1;
        reached += weights[i];
        ++(samples.isPositive(i) ? positives : negatives);
    }
    // If fewer than two samples of either class are marked, every sample is marked, so the root
    // can still hold both classes.
    if (positives < 2 || negatives < 2)
        trimmed.assign(n, 1);
}

// A node as the tree grows. stats sums only the marked samples, and child indexes into the node
// vector, staying -1 until the node splits.
struct StageBoost::GrowNode {
    int depth = 0;
    NodeStats stats;
    bool split = false;
    int feature = -1;
    float threshold = 0.f;
    cascade::LbpSubset subset{};
    int child[2] = {-1, -1};
};

StageBoost::StageBoost(const SampleSet& samples, const FeatureTable& table, const LearnerSettings& settings)
    : samples_(samples), table_(table), settings_(settings)
{
    const std::size_t n = samples.size();
    const std::size_t p = samples.positiveCount();
    const std::size_t negatives = n - p;
    weights_.resize(n);
    classWeights_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        classWeights_[i] = weights_[i] = samples.isPositive(i) ? 1. / (2. * p) : 1. / (2. * negatives);
    // boostedSums_ advances only for LogitBoost, while sums_ takes every type's leaf values.
    boostedSums_.assign(n, 0.);
    sums_.assign(n, 0.);
}

void StageBoost::normalise()
{
    const double total = std::accumulate(weights_.begin(), weights_.end(), 0.);
    // A zero total leaves the weights as they are instead of dividing by zero.
    if (total > 0)
        for (double& w : weights_)
            w /= total;
}

void StageBoost::prepareResponses(std::vector<double>& responses) const
{
    const std::size_t n = samples_.size();
    responses.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool positive = samples_.isPositive(i);
        // The other types fit the plain labels +1 and -1.
        if (settings_.boostType != BoostType::Logit) {
            responses[i] = positive ? 1. : -1.;
            continue;
        }
        // LogitBoost's working response: (y* - p) / (p (1 - p)), clipped to +-4.
        const double p = 1. / (1. + std::exp(-2. * boostedSums_[i]));
        const double spread = p * (1. - p);
        const double target = positive ? 1. : 0.;
        // When p(1 - p) underflows, only the sign of z is kept, and the clamp holds every response
        // within ±4.
        const double z = spread > 1e-300 ? (target - p) / spread : (target > p ? 4. : -4.);
        responses[i] = std::clamp(z, -4., 4.);
    }
}

float StageBoost::leafValue(const NodeStats& s, double treeError) const
{
    switch (settings_.boostType) {
    case BoostType::Gentle:
        // The leaf's weighted mean response.
        return static_cast<float>(s.weight > 0 ? s.weightedResponse / s.weight : 0.);
    case BoostType::Logit:
        // Half the weighted mean, matching the factor 2 in the probability formula that
        // prepareResponses and update use.
        return static_cast<float>(s.weight > 0 ? 0.5 * s.weightedResponse / s.weight : 0.);
    case BoostType::Real: {
        // epsilon = 1/(2n) keeps the log finite for a one-class leaf: with n = 1000, positive
        // weight 0.2 and no negatives, 0.5·ln(0.2005/0.0005) ≈ 3.0.
        const double epsilon = 1. / (2. * static_cast<double>(samples_.size()));
        return static_cast<float>(0.5 * std::log((s.positiveWeight + epsilon) / (s.negativeWeight + epsilon)));
    }
    case BoostType::Discrete: {
        // Clamping keeps alpha finite. err 0.1 gives 0.5·ln 9 ≈ 1.10, and a leaf takes +alpha when
        // its positives outweigh its negatives.
        const double err = std::clamp(treeError, 1e-10, 1. - 1e-10);
        const double alpha = 0.5 * std::log((1. - err) / err);
        return static_cast<float>(s.positiveWeight > s.negativeWeight ? alpha : -alpha);
    }
    }
    return 0.f;
}

// leafOfSample holds one value per sample, in sample order.
void StageBoost::update(const std::vector<float>& leafOfSample)
{
    const std::size_t n = samples_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float f = leafOfSample[i];
        sums_[i] += f;
        if (settings_.boostType == BoostType::Logit) {
            boostedSums_[i] += f;
            const double p = 1. / (1. + std::exp(-2. * boostedSums_[i]));
            // LogitBoost sets each weight outright to p(1 - p) times the class's starting weight
            // instead of multiplying it.
            weights_[i] = classWeights_[i] * p * (1. - p);
        } else {
            const double y = samples_.isPositive(i) ? 1. : -1.;
            // The other types multiply by e^(-y·f): on a leaf of 0.5, a positive's weight is
            // scaled by about 0.61 and a negative's by about 1.65.
            weights_[i] *= std::exp(-y * static_cast<double>(f));
        }
    }
}

namespace {

// Starting at minus infinity lets any first candidate win; feature stays -1 when no split point
// was found.
struct BestSplit {
    double score = -std::numeric_limits<double>::infinity();
    int feature = -1;
    float threshold = 0.f;
    cascade::LbpSubset subset{};
    bool valid() const { return feature >= 0; }
};

struct SampleTerm {
    double weight;
    double response;
    bool positive;
};

// The running sums a sweep needs: weight by class and weighted response.
struct Running {
    double w[2] = {0, 0}; // [0] negatives, [1] positives
    double wr = 0;
};

// Gives the same scores as splitScore, chosen at compile time, with the right side taken as the
// node's total minus its left sums.
template <BoostType Type>
double sweepScore(const Running& l, const NodeStats& total)
{
    const double lp = l.w[1], ln = l.w[0];
    const double rp = total.positiveWeight - lp, rn = total.negativeWeight - ln;
    if constexpr (Type == BoostType::Discrete) {
        return -(std::min(lp, ln) + std::min(rp, rn));
    } else if constexpr (Type == BoostType::Real) {
        return -2. * (std::sqrt(std::max(0., lp * ln)) + std::sqrt(std::max(0., rp * rn)));
    } else {
        const double lw = lp + ln, rw = total.weight - lw;
        const double lr = l.wr, rr = total.weightedResponse - lr;
        return (lw > 0 ? lr * lr / lw : 0.) + (rw > 0 ? rr * rr / rw : 0.);
    }
}

// What the sweep reads of a sample, in one place: its node among the active ones (-1: trimmed
// or in a node not split), its class, its weight and weight times response.
struct SweepTerm {
    double weight;
    double weightedResponse;
    std::int32_t active;
    std::int32_t positive;
};

// Walks the samples once in rising order of feature f's value, building each active node's left
// sums. A split is scored only when the value rises above the last one seen in that node, and
// before the current sample is added. The left side then holds exactly the samples below the
// midpoint threshold, and equal values never fall on opposite sides.
template <BoostType Type, typename Index>
void sweepFeature(std::size_t f, const float* values, const Index* order, std::size_t n,
                  const std::vector<SweepTerm>& terms, const std::vector<NodeStats>& totals, std::vector<Running>& left,
                  std::vector<float>& previous, std::vector<std::uint8_t>& seen, std::vector<BestSplit>& best)
{
    std::fill(left.begin(), left.end(), Running{});
    std::fill(seen.begin(), seen.end(), 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const SweepTerm& t = terms[i];
        const int a = t.active;
        if (a < 0)
            continue;
        const float value = values[i];
        if (seen[a] && value > previous[a]) {
            const double score = sweepScore<Type>(left[a], totals[a]);
            if (score > best[a].score) {
                best[a].score = score;
                best[a].feature = static_cast<int>(f);
                best[a].threshold = splitThreshold(previous[a], value);
            }
        }
        // The class flag, 0 or 1, indexes the per-class weight.
        left[a].w[t.positive] += t.weight;
        left[a].wr += t.weightedResponse;
        previous[a] = value;
        seen[a] = 1;
    }
}

// Features are searched in blocks handed to whichever worker is free; each worker keeps the
// best of the features it saw, and a later feature only replaces it when strictly better. The
// workers' bests are then merged with ties going to the lower feature index, which is what
// one thread going through the features in order would find.
void reduceBest(const std::vector<std::vector<BestSplit>>& perWorker, std::vector<BestSplit>& best)
{
    for (const auto& worker : perWorker)
        for (std::size_t a = 0; a < best.size(); ++a) {
            const BestSplit& candidate = worker[a];
            if (!candidate.valid())
                continue;
            if (candidate.score > best[a].score ||
                (candidate.score == best[a].score && (!best[a].valid() || candidate.feature < best[a].feature)))
                best[a] = candidate;
        }
}

// Works out weight × response once per level, so the per-feature sweeps only add.
std::vector<SweepTerm> sweepTerms(const std::vector<int>& activeOf, const std::vector<SampleTerm>& terms)
{
    std::vector<SweepTerm> out(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i)
        out[i] = SweepTerm{terms[i].weight, terms[i].weight * terms[i].response, activeOf[i], terms[i].positive ? 1 : 0};
    return out;
}

template <BoostType Type>
void searchHaarOf(const FeatureTable& table, int threads, const std::vector<int>& activeOf,
                  const std::vector<SampleTerm>& terms, const std::vector<NodeStats>& totals, std::vector<BestSplit>& best)
{
    const std::size_t active = totals.size();
    const std::size_t n = activeOf.size();
    const std::vector<SweepTerm> sweep = sweepTerms(activeOf, terms);
    struct Worker {
        std::vector<float> valueScratch;
        std::vector<std::uint32_t> orderScratch;
        std::vector<std::uint64_t> sortScratch;
        std::vector<Running> left;
        std::vector<float> previous;
        std::vector<std::uint8_t> seen;
    };
    // Each worker has its own scratch and its own copy of best, so blocks need no locking;
    // parallelBlocks passes the worker number w used to index them.
    const auto workers = static_cast<std::size_t>(std::max(1, threads));
    std::vector<Worker> state(workers);
    std::vector<std::vector<BestSplit>> perWorker(workers, best);
    parallelBlocks(table.featureCount(), FeatureTable::kBlock, threads, [&](std::size_t begin, std::size_t end, int w) {
        Worker& my = state[static_cast<std::size_t>(w)];
        my.left.resize(active);
        my.previous.resize(active);
        my.seen.resize(active);
        std::vector<BestSplit>& mine = perWorker[static_cast<std::size_t>(w)];
        const float* values[FeatureTable::kBlock];
        table.haarValues(begin, end, my.valueScratch, values);
        for (std::size_t f = begin; f < end; ++f) {
            const float* v = values[f - begin];
            // haarOrder gives the sample order as either a small or a large index array, and
            // sweepFeature is instantiated for each.
            const OrderView order = table.haarOrder(f, v, my.orderScratch, my.sortScratch);
            if (order.small)
                sweepFeature<Type>(f, v, order.small, n, sweep, totals, my.left, my.previous, my.seen, mine);
            else
                sweepFeature<Type>(f, v, order.large, n, sweep, totals, my.left, my.previous, my.seen, mine);
        }
    });
    reduceBest(perWorker, best);
}

// Turns the runtime boost type into a template argument, so the inner sweep does not branch on the
// type per sample.
void searchHaar(const FeatureTable& table, BoostType type, int threads, const std::vector<int>& activeOf,
                const std::vector<SampleTerm>& terms, const std::vector<NodeStats>& totals, std::vector<BestSplit>& best)
{
    switch (type) {
    case BoostType::Gentle: return searchHaarOf<BoostType::Gentle>(table, threads, activeOf, terms, totals, best);
    case BoostType::Logit: return searchHaarOf<BoostType::Logit>(table, threads, activeOf, terms, totals, best);
    case BoostType::Discrete: return searchHaarOf<BoostType::Discrete>(table, threads, activeOf, terms, totals, best);
    case BoostType::Real: return searchHaarOf<BoostType::Real>(table, threads, activeOf, terms, totals, best);
    }
}

// An LBP feature gives each sample one 8-bit code, so each active node gets a 256-bin histogram.
// The codes present are sorted by mean response, and only prefixes of that order are tried as the
// left subset: k codes give k - 1 candidates, not every subset.
void searchLbp(const FeatureTable& table, BoostType type, int threads, const std::vector<int>& activeOf,
               const std::vector<SampleTerm>& terms, const std::vector<NodeStats>& totals, std::vector<BestSplit>& best)
{
    const std::size_t active = totals.size();
    const std::size_t n = activeOf.size();
    struct Worker {
        std::vector<std::uint8_t> codeScratch;
        std::vector<NodeStats> histogram;
        std::vector<int> present;
    };
    const auto workers = static_cast<std::size_t>(std::max(1, threads));
    std::vector<Worker> state(workers);
    std::vector<std::vector<BestSplit>> perWorker(workers, best);
    parallelBlocks(table.featureCount(), FeatureTable::kBlock, threads, [&](std::size_t begin, std::size_t end, int w) {
        Worker& my = state[static_cast<std::size_t>(w)];
        my.histogram.resize(active * 256);
        my.present.reserve(256);
        std::vector<BestSplit>& mine = perWorker[static_cast<std::size_t>(w)];
        for (std::size_t f = begin; f < end; ++f) {
            const std::uint8_t* codes = table.lbpCodes(f, my.codeScratch);
            std::fill(my.histogram.begin(), my.histogram.end(), NodeStats{});
            for (std::size_t i = 0; i < n; ++i)
                if (activeOf[i] >= 0)
                    my.histogram[activeOf[i] * 256 + codes[i]].add(terms[i].weight, terms[i].response, terms[i].positive);
            for (std::size_t a = 0; a < active; ++a) {
                const NodeStats* bins = my.histogram.data() + a * 256;
                std::vector<int>& present = my.present;
                present.clear();
                for (int c = 0; c < 256; ++c)
                    if (bins[c].count > 0)
                        present.push_back(c);
                const auto mean = [bins](int c) {
                    return bins[c].weight > 0 ? bins[c].weightedResponse / bins[c].weight : 0.;
                };
                // The stable sort keeps codes with equal means in code order, so the same
                // histogram always gives the same subset.
                std::stable_sort(present.begin(), present.end(), [&](int x, int y) { return mean(x) < mean(y); });
                NodeStats leftStats;
                for (std::size_t cut = 1; cut < present.size(); ++cut) {
                    const NodeStats& bin = bins[present[cut - 1]];
                    leftStats.positiveWeight += bin.positiveWeight;
                    leftStats.negativeWeight += bin.negativeWeight;
                    leftStats.weightedResponse += bin.weightedResponse;
                    leftStats.weight += bin.weight;
                    leftStats.count += bin.count;
                    const double score = splitScore(type, leftStats, totals[a].minus(leftStats));
                    // Only a strictly better score replaces the best, so within a worker the
                    // earliest feature and cut win ties.
                    if (score > mine[a].score) {
                        mine[a].score = score;
                        mine[a].feature = static_cast<int>(f);
                        mine[a].subset = cascade::LbpSubset{};
                        for (std::size_t k = 0; k < cut; ++k)
                            cascade::subsetAdd(mine[a].subset, present[k]);
                    }
                }
            }
        }
    });
    reduceBest(perWorker, best);
}

} // namespace

// Returns false, with the weights normalised but nothing else changed, when the root gets no
// split; otherwise it fills tree and reweights every sample.
bool StageBoost::addWeakTree(cascade::WeakTree& tree)
{
    normalise();
    const std::size_t n = samples_.size();
    const bool haar = samples_.type() == cascade::FeatureType::Haar;
    std::vector<std::uint8_t> trimmed;
    trimByWeight(weights_, samples_, settings_.weightTrimRate, trimmed);
    std::vector<double> responses;
    prepareResponses(responses);
    std::vector<SampleTerm> terms(n);
    for (std::size_t i = 0; i < n; ++i)
        terms[i] = SampleTerm{weights_[i], responses[i], samples_.isPositive(i)};

    std::vector<GrowNode> nodes(1);
    // nodeOf follows every sample, marked or not, so each one reaches a leaf for the weight
    // update.
    std::vector<int> nodeOf(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (trimmed[i])
            nodes[0].stats.add(terms[i].weight, terms[i].response, terms[i].positive);

    std::vector<int> frontier{0};
    std::vector<float> valueScratch;
    std::vector<std::uint8_t> codeScratch;
    for (int depth = 0; depth < settings_.maxDepth && !frontier.empty(); ++depth) {
        // Nodes worth splitting: both classes and at least two samples among the trimmed ones.
        std::vector<int> active;
        // activeIndex maps a node id to its position among this level's active nodes, or -1.
        std::vector<int> activeIndex(nodes.size(), -1);
        std::vector<NodeStats> totals;
        for (int id : frontier) {
            const NodeStats& s = nodes[id].stats;
            if (s.count >= 2 && s.positiveWeight > 0 && s.negativeWeight > 0) {
                activeIndex[id] = static_cast<int>(active.size());
                active.push_back(id);
                totals.push_back(s);
            }
        }
        if (active.empty())
            break;
        std::vector<int> activeOf(n, -1);
        // Samples not marked keep -1, and the search skips them.
        for (std::size_t i = 0; i < n; ++i)
            if (trimmed[i])
                activeOf[i] = activeIndex[nodeOf[i]];
        std::vector<BestSplit> best(active.size());
        if (haar)
            searchHaar(table_, settings_.boostType, settings_.threads, activeOf, terms, totals, best);
        else
            searchLbp(table_, settings_.boostType, settings_.threads, activeOf, terms, totals, best);

        std::vector<int> next;
        for (std::size_t a = 0; a < active.size(); ++a) {
            if (!best[a].valid())
                continue; // every sample on one side of every candidate: a leaf
            const int id = active[a];
            for (int side = 0; side < 2; ++side) {
                GrowNode child;
                child.depth = depth + 1;
                // Both children are added before the reference to the node is taken, because
                // push_back can move the nodes; child 0 is the left side.
                nodes[id].child[side] = static_cast<int>(nodes.size());
                next.push_back(static_cast<int>(nodes.size()));
                nodes.push_back(child);
            }
            GrowNode& node = nodes[id];
            node.split = true;
            node.feature = best[a].feature;
            node.threshold = best[a].threshold;
            node.subset = best[a].subset;
            // Route every sample of the node; the trimmed ones make up the children's statistics.
            const float* values = haar ? table_.haarValues(node.feature, valueScratch) : nullptr;
            const std::uint8_t* codes = haar ? nullptr : table_.lbpCodes(node.feature, codeScratch);
            for (std::size_t i = 0; i < n; ++i) {
                if (nodeOf[i] != id)
                    continue;
                // For Haar, values below the threshold go left; for LBP, codes in the subset go
                // left.
                const bool goesLeft = haar ? values[i] < node.threshold : cascade::subsetHas(node.subset, codes[i]);
                const int child = node.child[goesLeft ? 0 : 1];
                nodeOf[i] = child;
                if (trimmed[i])
                    nodes[child].stats.add(terms[i].weight, terms[i].response, terms[i].positive);
            }
        }
        frontier = std::move(next);
    }
    if (!nodes[0].split)
        return false;

    // Discrete AdaBoost's leaves share one alpha from the tree's weighted error.
    double errorWeight = 0, totalWeight = 0;
    // Each node that did not split is a leaf and adds its minority-class weight as error; 0.08 out
    // of 0.9 gives a tree error of about 0.089.
    for (const GrowNode& node : nodes)
        if (!node.split) {
            errorWeight += std::min(node.stats.positiveWeight, node.stats.negativeWeight);
            totalWeight += node.stats.weight;
        }
    // With no weight in the leaves, 0.5 gives an alpha of 0.
    const double treeError = totalWeight > 0 ? errorWeight / totalWeight : 0.5;

    // Internal nodes in breadth-first order; leaves numbered as they are met.
    tree = cascade::WeakTree{};
    // order lists the split nodes breadth-first. A split child is linked by the index it will have
    // in tree.nodes, and a leaf by minus its index in tree.leaves, so the third leaf met is linked
    // as -2.
    std::vector<int> order{0};
    std::vector<float> leafOfNode(nodes.size(), 0.f);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const GrowNode& node = nodes[order[k]];
        cascade::TreeNode out;
        out.featureIndex = node.feature;
        out.threshold = node.threshold;
        out.subset = node.subset;
        int* links[2] = {&out.left, &out.right};
        for (int side = 0; side < 2; ++side) {
            const int c = node.child[side];
            if (nodes[c].split) {
                *links[side] = static_cast<int>(order.size());
                order.push_back(c);
            } else {
                *links[side] = -static_cast<int>(tree.leaves.size());
                leafOfNode[c] = leafValue(nodes[c].stats, treeError);
                tree.leaves.push_back(leafOfNode[c]);
            }
        }
        tree.nodes.push_back(out);
    }

    std::vector<float> leafOfSample(n);
    // Every sample takes the value of the leaf it ended in, including samples left out of the
    // statistics.
    for (std::size_t i = 0; i < n; ++i)
        leafOfSample[i] = leafOfNode[nodeOf[i]];
    update(leafOfSample);
    return true;
}

} // namespace quellar
