// The names the byte channel's two ends share: the program (byte_channel.h)
// and the extension WebKit loads into its web processes.
#pragma once

namespace quillspan::host {

// The message that carries one byte call to the program and its answer back.
inline constexpr const char* k_byte_channel_message = "quillspan-byte-call";
// The function the extension defines on the editor page's window.
inline constexpr const char* k_byte_channel_function = "__quillspanByteCall";
// The extension's file, in the folder `byte_channel_folder()` names.
inline constexpr const char* k_byte_channel_module = "libquillspan-byte-channel.so";

}  // namespace quillspan::host
