#include <gtest/gtest.h>
#include "deflicker_pipeline.h"
