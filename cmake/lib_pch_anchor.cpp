// The one source of the target that builds the libraries' shared precompiled header.
namespace {
[[maybe_unused]] int ruxalLibPchAnchor = 0;
}
