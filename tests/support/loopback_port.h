// A loopback port that nothing listens on when it is answered (a refused
// connection for tests, a free port for servers the tests start).
//
// No state; any thread.
#pragma once

namespace quillora::testing {

int unusedLoopbackPort();

}  // namespace quillora::testing
