// The compiler's entry, its token and scope handling, the host's declarations, the program's
// structure and the types.
#include "actions/script/script_compiler.h"
#include "platform/utf8.h"

namespace velinor::script {

void Compiler::compile(const std::string& source) {
    declareHost();
    toks_ = tokenize(source);
    p_ = 0;
    parseProgram();
}

std::string Compiler::expectIdent() {
    if (!is(Tok::Ident)) expected("identificateur");
    std::string s = tok().text;
    next();
    return s;
}

const Symbol* Compiler::lookup(const std::string& key) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto f = it->find(key);
        if (f != it->end()) return &f->second;
    }
    if (Builtin b = builtinByName(key); b != Builtin::None) {
        static thread_local Symbol s;
        s = Symbol{};
        s.k = Symbol::K::Builtin;
        s.builtin = b;
        return &s;
    }
    return nullptr;
}

void Compiler::declare(const Token& at, const std::string& key, Symbol sym) {
    auto& scope = scopes_.back();
    if (scope.count(key) ||
        (scopes_.size() == 3 && key == "result" && current_ && current_->result->kind != Kind::Void))
        failAt(at, "Identificateur redéclaré '" + key + "'");
    // A script global may not hide a host declaration either: both live at the same level.
    scope.emplace(key, std::move(sym));
}

void Compiler::declareType(const std::string& name, TypePtr t) {
    Symbol s;
    s.k = Symbol::K::Type;
    s.type = std::move(t);
    scopes_[0][LowerCase(name)] = s;
}

void Compiler::declareSystem() {
    for (const char* n : {"integer", "longint", "cardinal", "longword", "word", "byte", "shortint",
                          "smallint", "int64", "uint64", "dword", "tcolor", "nativeint"})
        declareType(n, integerType());
    for (const char* n : {"double", "real", "single", "extended", "currency", "tdatetime"})
        declareType(n, doubleType());
    declareType("boolean", booleanType());
    declareType("bytebool", booleanType());
    declareType("longbool", booleanType());
    for (const char* n : {"string", "widestring", "ansistring", "unicodestring", "shortstring", "char",
                          "widechar", "ansichar", "pchar", "tbstr"})
        declareType(n, stringType());
    Symbol t;
    t.k = Symbol::K::Const;
    t.type = booleanType();
    t.value = Value::boolean(true);
    scopes_[0]["true"] = t;
    t.value = Value::boolean(false);
    scopes_[0]["false"] = t;
    Symbol maxint;
    maxint.k = Symbol::K::Const;
    maxint.type = integerType();
    maxint.value = Value::integer(2147483647);
    scopes_[0]["maxint"] = maxint;
}

void Compiler::declareHost() {
    for (const auto& e : decls_.entries()) {
        try {
            declareHostEntry(e);
        } catch (const CompileError& err) {
            warnings_.push_back(err.what());
        }
    }
}

void Compiler::declareHostEntry(const ScriptDeclarations::Entry& e) {
    {
        switch (e.what) {
            case ScriptDeclarations::Entry::What::Type: {
                const auto& d = decls_.types()[e.index];
                withText(d.definition, [&] {
                    const Token at = tok();
                    TypePtr t = parseType(d.name);
                    declareTypeSymbol(at, d.name, t);
                });
                break;
            }
            case ScriptDeclarations::Entry::What::Class: {
                const auto& d = decls_.classes()[e.index];
                auto t = makeType(Kind::Object, d.name);
                if (!d.parent.empty()) {
                    const Symbol* ps = lookup(LowerCase(d.parent));
                    if (!ps || ps->k != Symbol::K::Type || ps->type->kind != Kind::Object)
                        throw CompileError(0, 0, "Classe parente inconnue '" + d.parent + "'");
                    t->parent = ps->type;
                    t->fields = ps->type->fields;
                }
                withText(d.fields, [&] { parseFieldList(*t, true); });
                prog_.types.push_back(t);
                withText(d.name, [&] {
                    declareTypeSymbol(tok(), d.name, t);
                    next();
                });
                break;
            }
            case ScriptDeclarations::Entry::What::Constant: {
                const auto& d = decls_.constants()[e.index];
                withText(d.name + ":" + d.typeName, [&] {
                    const Token at = tok();
                    const std::string key = expectIdent();
                    expect(Tok::Colon, ":");
                    Symbol s;
                    s.k = Symbol::K::Const;
                    s.type = parseType({});
                    s.value = d.value;
                    declare(at, key, s);
                });
                break;
            }
            case ScriptDeclarations::Entry::What::Routine: {
                const auto& d = decls_.routines()[e.index];
                withText(d.declaration, [&] {
                    Routine* r = parseRoutineHeader(true);
                    r->native = d.routine;
                    r->defined = true;
                    accept(Tok::Semicolon);
                });
                break;
            }
        }
    }
}

void Compiler::declareTypeSymbol(const Token& at, const std::string& name, TypePtr t) {
    Symbol s;
    s.k = Symbol::K::Type;
    s.type = std::move(t);
    declare(at, LowerCase(name), s);
}

void Compiler::parseProgram() {
    if (acceptKw("program")) {
        expectIdent();
        expect(Tok::Semicolon, ";");
    }
    if (acceptKw("uses")) {
        do expectIdent();
        while (accept(Tok::Comma));
        expect(Tok::Semicolon, ";");
    }
    parseDeclarations(true);
    if (!isKw("begin")) expected("begin");
    prog_.main = parseCompound();
    if (!accept(Tok::Dot)) expected(".");
    for (const auto& r : prog_.routines)
        if (!r->defined)
            throw CompileError(r->line, r->column, "Routine déclarée mais non définie '" + r->name + "'");
}

void Compiler::parseDeclarations(bool global) {
    for (;;) {
        if (acceptKw("var")) {
            parseVarSection(global);
        } else if (acceptKw("const")) {
            parseConstSection(global);
        } else if (acceptKw("type")) {
            parseTypeSection();
        } else if (isKw("procedure") || isKw("function")) {
            if (!global) fail("Les routines imbriquées ne sont pas prises en charge");
            parseRoutine();
        } else {
            return;
        }
    }
}

int Compiler::newVariable(bool global, const TypePtr& type) {
    if (global) {
        prog_.globalTypes.push_back(type);
        return static_cast<int>(prog_.globalTypes.size() - 1);
    }
    current_->localTypes.push_back(type);
    return static_cast<int>(current_->localTypes.size() - 1);
}

void Compiler::parseVarSection(bool global) {
    while (is(Tok::Ident)) {
        std::vector<std::pair<Token, std::string>> names;
        do {
            const Token at = tok();
            names.emplace_back(at, expectIdent());
        } while (accept(Tok::Comma));
        expect(Tok::Colon, ":");
        TypePtr type = parseType({});
        ExprPtr init;
        if (accept(Tok::Eq)) {
            if (names.size() != 1) fail("Une seule variable peut être initialisée à la fois");
            init = coerce(parseExpr(), type);
            if (!init->constant) failAt(names[0].first, "Expression constante attendue");
        }
        expect(Tok::Semicolon, ";");
        for (auto& [at, key] : names) {
            Symbol s;
            s.k = Symbol::K::Var;
            s.type = type;
            s.storage = global ? Storage::Global : Storage::Local;
            s.slot = newVariable(global, type);
            declare(at, key, s);
            if (global) prog_.globalNames.push_back(key);
            if (init) addInit(global, s.slot, std::move(init));
        }
    }
}

void Compiler::addInit(bool global, int slot, ExprPtr init) {
    if (global) {
        prog_.globalInits.emplace_back(slot, std::move(init));
    } else {
        // Locals start from their type's default on every call; an initial value becomes an
        // assignment at the top of the body.
        auto st = std::make_unique<Stmt>();
        st->op = Stmt::Op::Assign;
        st->line = init->line;
        st->column = init->column;
        auto target = std::make_unique<Expr>();
        target->op = Expr::Op::Var;
        target->storage = Storage::Local;
        target->slot = slot;
        target->type = init->type;
        st->target = std::move(target);
        st->expr = std::move(init);
        localInits_.push_back(std::move(st));
    }
}

void Compiler::parseConstSection(bool global) {
    while (is(Tok::Ident)) {
        const Token at = tok();
        const std::string key = expectIdent();
        TypePtr declared;
        if (accept(Tok::Colon)) declared = parseType({});
        expect(Tok::Eq, "=");
        ExprPtr e = parseExpr();
        if (declared) e = coerce(std::move(e), declared);
        if (!e->constant) failAt(at, "Expression constante attendue");
        expect(Tok::Semicolon, ";");
        Symbol s;
        if (declared) {
            // A typed constant is an initialised variable, as the dialect allows.
            s.k = Symbol::K::Var;
            s.type = declared;
            s.storage = global ? Storage::Global : Storage::Local;
            s.slot = newVariable(global, declared);
            declare(at, key, s);
            if (global) prog_.globalNames.push_back(key);
            addInit(global, s.slot, std::move(e));
        } else {
            s.k = Symbol::K::Const;
            s.type = e->type;
            s.value = foldValue(*e);
            declare(at, key, s);
        }
    }
}

void Compiler::parseTypeSection() {
    while (is(Tok::Ident)) {
        const Token at = tok();
        const std::string name = tok().spelling;
        next();
        expect(Tok::Eq, "=");
        TypePtr t = parseType(name);
        expect(Tok::Semicolon, ";");
        declareTypeSymbol(at, name, t);
    }
}

int64_t Compiler::constOrdinal(const Type** enumType) {
    ExprPtr e = parseSimple();
    if (!e->constant || !e->type->isOrdinal())
        failAt(toks_[p_ > 0 ? p_ - 1 : 0], "Constante ordinale attendue");
    if (enumType) *enumType = e->type->kind == Kind::Enum ? e->type.get() : nullptr;
    return foldValue(*e).asInteger();
}

TypePtr Compiler::parseType(const std::string& newName) {
    DepthGuard guard(*this);
    const Token at = tok();
    if (is(Tok::LParen)) {
        next();
        auto t = makeType(Kind::Enum, newName);
        std::vector<std::pair<Token, std::string>> names;
        do {
            names.emplace_back(tok(), expectIdent());
            t->enumNames.push_back(names.back().first.spelling);
        } while (accept(Tok::Comma));
        expect(Tok::RParen, ")");
        prog_.types.push_back(t);
        for (size_t i = 0; i < names.size(); ++i) {
            Symbol s;
            s.k = Symbol::K::Const;
            s.type = t;
            s.value = Value::integer(static_cast<int64_t>(i));
            declare(names[i].first, names[i].second, s);
        }
        return t;
    }
    if (acceptKw("set")) {
        expectKw("of");
        const Token et = tok();
        TypePtr e = parseType({});
        if (e->kind != Kind::Enum || e->enumNames.size() > 64)
            failAt(et, "Seuls les ensembles d'une énumération de 64 valeurs au plus sont pris en charge");
        auto t = makeType(Kind::Set, newName);
        t->element = e;
        prog_.types.push_back(t);
        return t;
    }
    if (acceptKw("array")) {
        std::vector<std::pair<int64_t, int64_t>> dims;
        if (accept(Tok::LBracket)) {
            do {
                const Token dt = tok();
                const int64_t lo = constOrdinal(nullptr);
                expect(Tok::DotDot, "..");
                const int64_t hi = constOrdinal(nullptr);
                if (hi < lo || hi - lo >= 1'000'000) failAt(dt, "Bornes de tableau invalides");
                dims.emplace_back(lo, hi);
            } while (accept(Tok::Comma));
            expect(Tok::RBracket, "]");
        }
        expectKw("of");
        TypePtr element;
        if (acceptKw("const")) fail("'array of const' n'est pas pris en charge");
        element = parseType({});
        if (dims.empty()) {
            auto t = makeType(Kind::Array, newName);
            t->element = element;
            prog_.types.push_back(t);
            return t;
        }
        int64_t total = 1;
        for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
            total *= it->second - it->first + 1;
            if (total > 1'000'000) failAt(at, "Tableau trop grand");
            auto t = makeType(Kind::Array, it + 1 == dims.rend() ? newName : std::string());
            t->element = element;
            t->isStatic = true;
            t->low = it->first;
            t->high = it->second;
            prog_.types.push_back(t);
            element = t;
        }
        return element;
    }
    if (acceptKw("record")) {
        auto t = makeType(Kind::Record, newName);
        parseFieldList(*t, false);
        expectKw("end");
        prog_.types.push_back(t);
        return t;
    }
    if (is(Tok::Ident)) {
        const Symbol* s = lookup(tok().text);
        if (s && s->k == Symbol::K::Type) {
            next();
            if (s->type->kind == Kind::String && accept(Tok::LBracket)) {  // string[N]
                constOrdinal(nullptr);
                expect(Tok::RBracket, "]");
            }
            return s->type;
        }
    }
    // A subrange lo..hi of integers or of an enumeration.
    const Type* enumType = nullptr;
    constOrdinal(&enumType);
    if (!accept(Tok::DotDot)) failAt(at, "Type attendu");
    const Type* enumType2 = nullptr;
    constOrdinal(&enumType2);
    if (enumType != enumType2) failAt(at, "Bornes d'intervalle de types différents");
    if (enumType) {
        for (const auto& t : prog_.types)
            if (t.get() == enumType) return t;
    }
    return integerType();
}

void Compiler::parseFieldList(Type& t, bool toEnd) {
    while (is(Tok::Ident)) {
        std::vector<Token> names;
        do {
            names.push_back(tok());
            expectIdent();
        } while (accept(Tok::Comma));
        expect(Tok::Colon, ":");
        TypePtr ft = parseType({});
        for (const auto& n : names) {
            if (t.fieldIndex(n.text) >= 0) failAt(n, "Champ redéclaré '" + n.spelling + "'");
            t.fields.push_back({n.spelling, n.text, ft});
        }
        if (!accept(Tok::Semicolon)) break;
    }
    if (toEnd && !is(Tok::End)) expected(";");
}

std::shared_ptr<Program> compileProgram(const std::string& source, const ScriptDeclarations& declarations,
                                        std::vector<std::string>& warnings) {
    auto program = std::make_shared<Program>();
    Compiler(*program, declarations, warnings).compile(source);
    return program;
}

}  // namespace velinor::script
