/*
 * Defines the shared flag, false until some code raises it.
 */
#include "lib/exiting.h"

namespace lib {

const std::shared_ptr<std::atomic<bool>> EXITING = std::make_shared<std::atomic<bool>>(false);

}  // namespace lib
