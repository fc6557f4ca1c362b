/*
 * Gives all callers one shared HostValues, built on the first call.
 */
#include "engine/HostValues.h"

namespace engine {

HostValues& GetHostValues()
{
    static HostValues s_values;
    return s_values;
}

} // namespace engine
