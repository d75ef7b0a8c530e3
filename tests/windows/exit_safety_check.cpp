// Compiled by the Windows cross compiler only, never run. When WinMain
// returns, the C runtime runs static destructors while factor workers may go
// on: nothing a worker touches may have a destructor to run then.
#include "jobs/jobs.h"

#include <type_traits>

// A reference could be bound to an ordinary static, which the runtime
// destroys: what a worker touches is itself trivially destructible.
template <typename T>
constexpr bool kOutlivesWorkers = !std::is_reference_v<T> && std::is_trivially_destructible_v<T>;

static_assert(kOutlivesWorkers<decltype(g_factorTextLock)>, "g_factorTextLock");
static_assert(kOutlivesWorkers<decltype(g_factorText)>, "g_factorText");
static_assert(kOutlivesWorkers<decltype(g_counterStart)>, "g_counterStart");
