#pragma once

#include "ReadingField.h"
#include "Uuid.h"

#include <string>

namespace tavlen {

// A field a monitor has stored readings of, with the name and type of its latest reading (name not trimmed).
struct StoredChartField
{
    Uuid id;
    std::string name;
    ReadingFieldType type = ReadingFieldType::text;

    friend bool operator==(const StoredChartField&, const StoredChartField&) = default;
};

} // namespace tavlen
