#pragma once
// The tree-walking interpreter of compiled scripts, shared by the statements and expressions
// (script_runtime.cpp) and the standard routines (script_builtins.cpp). Runs on the thread
// that calls ScriptEngine::run; the stop flag may be set from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/script/script_internal.h"

namespace velinor::script {

constexpr size_t kMaxItems = 16'000'000;  // array length and string length, in items or bytes
constexpr uint32_t kPollInterval = 4096;  // steps between two calls of the host's poll hook

// How a statement ended: normally, or by a jump out of the loop or routine around it.
enum class Flow { Normal, Break, Continue, Exit };

inline int64_t wrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t wrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t wrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

class Interpreter {
public:
    Interpreter(const Program* program, std::vector<Value>* globals, std::atomic<bool>* stop,
                const std::function<void()>* poll)
        : prog_(program), globals_(globals), stop_(stop), poll_(poll) {}

    void runMain() {
        for (const auto& [slot, init] : prog_->globalInits)
            (*globals_)[static_cast<size_t>(slot)] = copyValue(eval(*init));
        exec(*prog_->main);
    }

    Value eval(const Expr& e);

private:
    struct Frame {
        std::vector<Value> locals;
        std::vector<Value*> refs;
    };

    [[noreturn]] static void fail(const Expr& e, const std::string& text) {
        throw RuntimeError(e.line, e.column, text);
    }
    [[noreturn]] static void fail(const Stmt& s, const std::string& text) {
        throw RuntimeError(s.line, s.column, text);
    }

    template <typename At>
    void tick(const At& at) {
        if (stop_ && stop_->load(std::memory_order_relaxed)) fail(at, "Exécution interrompue");
        if (++ticks_ % kPollInterval == 0 && poll_ && *poll_) (*poll_)();
    }

    Value* ref(const Expr& e);
    Flow exec(const Stmt& s);
    Value callScript(const Expr& e);
    Value callNative(const Expr& e);
    Value builtin(const Expr& e);
    std::optional<Value> ordinalBuiltin(const Expr& e);
    std::optional<Value> conversionBuiltin(const Expr& e);
    std::optional<Value> textBuiltin(const Expr& e);
    std::optional<Value> mathBuiltin(const Expr& e);
    std::optional<Value> storageBuiltin(const Expr& e);
    Value binary(const Expr& e);
    Value unary(const Expr& e);
    void assign(const Stmt& s);
    int64_t checkedIndex(const Expr& e, int64_t index, const Type& arrayType, size_t size);

    const Program* prog_;
    std::vector<Value>* globals_;
    std::atomic<bool>* stop_;
    const std::function<void()>* poll_;
    Frame* frame_ = nullptr;
    // Objects reached through a temporary while a statement runs, so pointers into their
    // fields stay valid until the statement ends.
    std::vector<std::shared_ptr<Object>> holds_;
    int depth_ = 0;
    uint32_t ticks_ = 0;
};

}  // namespace velinor::script
