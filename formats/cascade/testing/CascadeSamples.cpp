/*
 * Builds cascade test inputs in memory: chainCascade makes a Haar cascade of chained trees with
 * one feature per node, nestedXml makes well-formed XML nested to a chosen depth, and
 * olderLayoutXml prints a CascadeModel in the older layout. olderLayoutXml walks stages, trees and
 * nodes in order, copies each node's feature inline, and lets writeChild print each child as a
 * node index or a leaf value.
 */
#include "formats/cascade/testing/CascadeSamples.h"

#include "formats/cascade/CascadeXmlWriter.h"

#include <sstream>

namespace cascade::samples {

// The feature counter runs on across all stages and trees, so 2 stages of 1 tree of 3 nodes use
// features 0 to 5.
CascadeModel chainCascade(std::size_t stages, std::size_t treesPerStage, std::size_t nodesPerTree)
{
    CascadeModel model;
    model.width = 24;
    model.height = 24;
    int feature = 0;
    for (std::size_t s = 0; s < stages; ++s) {
        Stage stage;
        stage.threshold = -0.5f;
        for (std::size_t t = 0; t < treesPerStage; ++t) {
            WeakTree tree;
            const int last = static_cast<int>(nodesPerTree) - 1;
            for (int n = 0; n <= last; ++n, ++feature) {
                // Feature 17 sits at (1, 1); x and y stay at most 15, so each 8 x 8 rectangle ends
                // inside the 24 x 24 window.
                const int x = feature % 16, y = (feature / 16) % 16;
                model.haarFeatures.push_back({{{x, y, 8, 8, -1.f}, {x, y, 4, 8, 2.f}}, false});
                // With 3 nodes: node 0 is {1, 0}, node 1 is {2, -1} and node 2 is {-3, -2}. Each
                // right child is leaf n and the last left child is leaf 3.
                tree.nodes.push_back({n < last ? n + 1 : -(last + 1), -n, feature, 0.01f * static_cast<float>(n % 7), {}});
            }
            // One leaf more than there are nodes, alternating -0.25 and 0.5.
            for (int leaf = 0; leaf <= last + 1; ++leaf)
                tree.leaves.push_back(leaf % 2 ? 0.5f : -0.25f);
            stage.trees.push_back(std::move(tree));
        }
        model.stages.push_back(std::move(stage));
    }
    return model;
}

std::string nestedXml(std::size_t levels)
{
    // Named elements: OpenCV's parser takes nested "_" elements for lists and gives up early on
    // an empty one, but walks named ones to the bottom.
    std::string text = "<?xml version=\"1.0\"?>\n<opencv_storage>";
    // The root counts as one level: levels=3 adds two deeper elements, and 0 or 1 gives the root
    // alone.
    for (std::size_t i = 1; i < levels; ++i)
        text += "<deeper>";
    for (std::size_t i = 1; i < levels; ++i)
        text += "</deeper>";
    return text + "</opencv_storage>\n";
}

namespace {

void writeChild(std::ostream& out, const WeakTree& tree, int child, const char* side)
{
    // Zero and below name leaf -child, looked up with at(), which throws for a leaf the tree
    // lacks.
    if (child > 0)
        out << "            <" << side << "_node>" << child << "</" << side << "_node>\n";
    else
        out << "            <" << side << "_val>" << floatText(tree.leaves.at(static_cast<std::size_t>(-child))) << "</"
            << side << "_val>\n";
}

} // namespace

std::string olderLayoutXml(const CascadeModel& model, const std::string& rootName)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<opencv_storage>\n"
        << "<" << rootName << " type_id=\"opencv-haar-classifier\">\n"
        << "  <size>\n    " << model.width << ' ' << model.height << "</size>\n"
        << "  <stages>\n";
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        const Stage& stage = model.stages[s];
        out << "    <_>\n      <!-- stage " << s << " -->\n      <trees>\n";
        for (const WeakTree& tree : stage.trees) {
            out << "        <_>\n";
            for (const TreeNode& node : tree.nodes) {
                // A feature shared by several nodes is written again for each of them.
                const HaarFeature& feature = model.haarFeatures.at(static_cast<std::size_t>(node.featureIndex));
                out << "          <_>\n            <feature>\n              <rects>\n";
                for (const HaarRect& r : feature.rects)
                    out << "                <_>\n                  " << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h
                        << ' ' << floatText(r.weight) << "</_>\n";
                out << "              </rects>\n              <tilted>" << (feature.tilted ? 1 : 0)
                    << "</tilted></feature>\n"
                    << "            <threshold>" << floatText(node.threshold) << "</threshold>\n";
                writeChild(out, tree, node.left, "left");
                writeChild(out, tree, node.right, "right");
                out << "          </_>\n";
            }
            out << "        </_>\n";
        }
        // parent is printed signed, so stage 0 gets -1 instead of a wrapped unsigned value; next
        // is always -1.
        out << "      </trees>\n"
            << "      <stage_threshold>" << floatText(stage.threshold) << "</stage_threshold>\n"
            << "      <parent>" << static_cast<long long>(s) - 1 << "</parent>\n"
            << "      <next>-1</next></_>\n";
    }
    out << "  </stages></" << rootName << ">\n</opencv_storage>\n";
    return out.str();
}

} // namespace cascade::samples
