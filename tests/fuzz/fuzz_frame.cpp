// Feeds arbitrary bytes to the frame reader, in two chunks split where the input says, and every
// frame it yields to the request decoder: neither may crash, hang or leak whatever arrives.
#include "common/frame.h"
#include "common/protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumo::protocol;
    if (size == 0)
        return 0;
    // Small limit so that the fuzzer reaches the "too large" path without huge inputs.
    FrameReader reader(4096);
    const size_t split = data[0] % size;
    const char* bytes = reinterpret_cast<const char*>(data);
    reader.append(bytes + 1, static_cast<qsizetype>(split));
    QCborValue frame;
    auto drain = [&] {
        while (reader.next(&frame) == FrameReader::Status::Frame) {
            Request request;
            QString problem;
            if (decodeRequest(frame, &request, &problem)) {
                for (auto it = request.args.constBegin(); it != request.args.constEnd(); ++it)
                    (void)fromCbor(it.value());
                (void)errorReply(request.id, error::BadRequest, request.op);
            }
        }
    };
    drain();
    reader.append(bytes + 1 + split, static_cast<qsizetype>(size - 1 - split));
    drain();
    return 0;
}
