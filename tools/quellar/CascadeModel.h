// The boosted cascade Brix Quellar trains and evaluates: the suite's one cascade model, read
// and checked in detection/ so that the tool and the detecting programs share it.
#pragma once

#include "detection/CascadeModel.h"
#include "detection/CascadeValidation.h"

namespace quellar {

using detection::CascadeLayout;
using detection::CascadeLimits;
using detection::CascadeModel;
using detection::FeatureType;
using detection::featureTypeWord;
using detection::firstStages;
using detection::HaarFeature;
using detection::HaarRect;
using detection::LbpFeature;
using detection::LbpSubset;
using detection::makeLbpStump;
using detection::makeStump;
using detection::Stage;
using detection::StageRule;
using detection::subsetAdd;
using detection::subsetHas;
using detection::TrainingParameters;
using detection::TreeNode;
using detection::validateCascade;
using detection::validateCascadeFile;
using detection::WeakTree;

} // namespace quellar
