#pragma once
// Cascade files made for the tests and the fuzzers' replay: sound cascades of any size, the
// older layout of a cascade, and XML nested as deep as asked. Large ones are made when needed,
// never kept.
#include "formats/cascade/CascadeModel.h"

#include <cstddef>
#include <string>

namespace cascade::samples {

// A sound 24 x 24 Haar cascade of `stages` stages of `treesPerStage` trees, each a chain of
// `nodesPerTree` nodes (every node's right child a leaf, the last node's left one too), every
// node on a feature of its own.
CascadeModel chainCascade(std::size_t stages, std::size_t treesPerStage, std::size_t nodesPerTree = 1);

// Well-formed XML whose elements nest `levels` deep, the root included: from about 25,000
// levels on, OpenCV's parser overflows its stack on it.
std::string nestedXml(std::size_t levels);

// A sound Haar cascade in OpenCV's older layout, as its old training tools wrote it: a root
// element `rootName` of type_id "opencv-haar-classifier", the window as size, stages of trees
// whose nodes carry their own feature and threshold and a left_val or left_node and a
// right_val or right_node, each stage's stage_threshold, parent and next.
std::string olderLayoutXml(const CascadeModel& model, const std::string& rootName = "older_cascade");

} // namespace cascade::samples
