// The picture file as the desktops that read it themselves need it: checked
// before the desktop is told (a desktop shown a file it cannot read goes
// blank, where ours must stay as it was), and as a file URI where the
// desktop stores a URI.
//
// Pure functions; any thread.
#pragma once

#include <string>

namespace quillora::desktop {

// Whether `path` names a regular file this process can open for reading.
bool isReadableFile(const std::string& path);

// The file URI of a full path, made by GLib: every byte that is not plain
// in a URI (a space, '#', '%', a quote, a line break, a non-ASCII letter) is
// percent-escaped, so the desktop turns it back into exactly the same path.
// "file:///home/a/My%20Art.jpg" for "/home/a/My Art.jpg"; empty when `path`
// is not a full path.
std::string fileUri(const std::string& path);

}  // namespace quillora::desktop
