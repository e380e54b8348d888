#pragma once
// The script compiler's one class, whose parts are spread over script_compiler.cpp (names,
// declarations, types), script_compiler_statements.cpp (routines and statements) and
// script_compiler_expressions.cpp (expressions and the standard routines' signatures).
// Single-pass: it parses the script, resolves every name and checks every type while it
// builds the syntax tree, as declarations always come before use in the dialect.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/script/script_engine.h"
#include "actions/script/script_internal.h"

namespace velinor::script {

constexpr int kMaxExprHeight = 400;

struct Symbol {
    enum class K { Const, Var, Type, Routine, Builtin } k = K::Const;
    TypePtr type;
    Value value;
    Storage storage = Storage::Global;
    int slot = 0;
    Routine* routine = nullptr;
    Builtin builtin = Builtin::None;
};

using Scope = std::unordered_map<std::string, Symbol>;

inline std::shared_ptr<Type> makeType(Kind kind, std::string name = {}) {
    auto t = std::make_shared<Type>();
    t->kind = kind;
    t->name = std::move(name);
    return t;
}

inline bool isNumeric(const Type& t) {
    return t.kind == Kind::Integer || t.kind == Kind::Double;
}

inline bool sameType(const Type& a, const Type& b) {
    if (&a == &b) return true;
    switch (a.kind) {
        case Kind::Integer:
        case Kind::Double:
        case Kind::Boolean:
        case Kind::String:
            return a.kind == b.kind;
        case Kind::Array:
            return b.kind == Kind::Array && !a.isStatic && !b.isStatic && a.element && b.element &&
                   sameType(*a.element, *b.element);
        case Kind::Set:
            return b.kind == Kind::Set && a.element && b.element && sameType(*a.element, *b.element);
        default:
            return false;
    }
}

class Compiler {
public:
    Compiler(Program& program, const ScriptDeclarations& declarations, std::vector<std::string>& warnings)
        : prog_(program), decls_(declarations), warnings_(warnings) {
        scopes_.resize(2);
        declareSystem();
    }

    void compile(const std::string& source);

private:
    // ---- tokens -------------------------------------------------------------------------
    const Token& tok() const { return toks_[p_]; }
    const Token& peekTok(size_t n = 1) const { return toks_[std::min(p_ + n, toks_.size() - 1)]; }
    void next() {
        if (p_ + 1 < toks_.size()) ++p_;
    }
    bool isKw(const char* word) const { return tok().kind == Tok::Keyword && tok().text == word; }
    bool is(Tok k) const { return tok().kind == k; }
    bool acceptKw(const char* word) {
        if (!isKw(word)) return false;
        next();
        return true;
    }
    bool accept(Tok k) {
        if (!is(k)) return false;
        next();
        return true;
    }
    [[noreturn]] void failAt(const Token& t, const std::string& text) {
        throw CompileError(t.line, t.column, text);
    }
    [[noreturn]] void fail(const std::string& text) { failAt(tok(), text); }
    [[noreturn]] void expected(const std::string& what) {
        if (is(Tok::End)) fail("Fin du texte inattendue : '" + what + "' attendu");
        fail("'" + what + "' attendu mais '" + tokenText(tok()) + "' trouvé");
    }
    void expectKw(const char* word) {
        if (!acceptKw(word)) expected(word);
    }
    void expect(Tok k, const char* spelling) {
        if (!accept(k)) expected(spelling);
    }
    std::string expectIdent();

    struct DepthGuard {
        explicit DepthGuard(Compiler& c) : c_(c) {
            if (++c_.depth_ > ScriptEngine::kMaxNesting) c_.fail("Imbrication trop profonde");
        }
        ~DepthGuard() { --c_.depth_; }
        Compiler& c_;
    };

    // ---- scopes -------------------------------------------------------------------------
    const Symbol* lookup(const std::string& key) const;
    void declare(const Token& at, const std::string& key, Symbol sym);
    void declareType(const std::string& name, TypePtr t);
    void declareSystem();
    // Host declarations are written in the script's own syntax and parsed here with the same rules.
    template <typename F>
    void withText(const std::string& text, F&& body) {
        auto savedToks = std::move(toks_);
        const size_t savedP = p_;
        try {
            toks_ = tokenize(text);
            p_ = 0;
            body();
            if (!is(Tok::End)) fail("Texte en trop");
        } catch (const CompileError& e) {
            toks_ = std::move(savedToks);
            p_ = savedP;
            throw CompileError(0, 0, "Déclaration de l'hôte invalide « " + text + " » : " + e.what());
        }
        toks_ = std::move(savedToks);
        p_ = savedP;
    }

    void declareHost();
    void declareHostEntry(const ScriptDeclarations::Entry& e);
    void declareTypeSymbol(const Token& at, const std::string& name, TypePtr t);

    // ---- program structure --------------------------------------------------------------
    void parseProgram();
    void parseDeclarations(bool global);
    int newVariable(bool global, const TypePtr& type);
    void parseVarSection(bool global);
    void addInit(bool global, int slot, ExprPtr init);
    void parseConstSection(bool global);
    void parseTypeSection();
    int64_t constOrdinal(const Type** enumType);
    TypePtr parseType(const std::string& newName);
    // "a, b: T; c: U" up to `end` (records) or the end of the text (host classes).
    void parseFieldList(Type& t, bool toEnd);

    // ---- routines -----------------------------------------------------------------------
    Routine* parseRoutineHeader(bool native);
    static bool sameHeading(const Routine& a, const Routine& b);
    void parseRoutine();

    // ---- statements ---------------------------------------------------------------------
    StmtPtr makeStmt(Stmt::Op op, const Token& at);
    StmtPtr parseCompound();
    void parseStatementList(std::vector<StmtPtr>& out, const char* terminator);
    StmtPtr parseStatement();
    ExprPtr condition(ExprPtr e) {
        if (e->type->kind != Kind::Boolean) failAt(tokAt(*e), "Expression booléenne attendue");
        return e;
    }

    Token tokAt(const Expr& e) const;
    StmtPtr parseFor(const Token& at);
    StmtPtr parseCase(const Token& at);
    ExprPtr constExpr(const TypePtr& type);
    StmtPtr parseSimpleStatement(const Token& at);
    static bool isLValue(const Expr& e);

    // ---- expressions --------------------------------------------------------------------
    ExprPtr makeExpr(Expr::Op op, const Token& at, TypePtr type);
    void addArg(Expr& parent, ExprPtr child);
    ExprPtr varExpr(const Symbol& s, const Token& at);
    ExprPtr constant(Value v, TypePtr type, const Token& at);
    Value foldValue(const Expr& e);
    // Replaces a constant expression by its value.
    ExprPtr fold(ExprPtr e) {
        if (!e->constant || e->op == Expr::Op::Const) return e;
        return constant(foldValue(*e), e->type, tokAt(*e));
    }

    [[noreturn]] void mismatch(const Expr& e, const Type& want);
    ExprPtr coerce(ExprPtr e, const TypePtr& want);
    ExprPtr parseExpr();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseBracketList();
    std::vector<ExprPtr> parseArgs();
    ExprPtr parseDesignator(bool statement);
    ExprPtr cast(const Token& at, const TypePtr& t, ExprPtr arg);
    ExprPtr postfix(ExprPtr e);
    ExprPtr call(const Token& at, Routine* r, std::vector<ExprPtr> args);
    ExprPtr unary(const Token& at, ExprPtr operand);
    ExprPtr binary(const Token& at, ExprPtr l, ExprPtr r);
    ExprPtr builtinCall(const Token& at, Builtin b, std::vector<ExprPtr> args, bool statement);
    Program& prog_;
    const ScriptDeclarations& decls_;
    std::vector<std::string>& warnings_;
    std::vector<Token> toks_;
    size_t p_ = 0;
    std::vector<Scope> scopes_;
    Routine* current_ = nullptr;
    std::vector<StmtPtr> localInits_;
    int depth_ = 0;
    int loops_ = 0;
};

}  // namespace velinor::script
