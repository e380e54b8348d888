// The compiler's routines and statements.
#include "actions/script/script_compiler.h"
#include "platform/utf8.h"

namespace velinor::script {

Routine* Compiler::parseRoutineHeader(bool native) {
    const bool isFunction = isKw("function");
    next();
    const Token at = tok();
    const std::string key = expectIdent();
    auto r = std::make_unique<Routine>();
    r->name = at.spelling;
    r->line = at.line;
    r->column = at.column;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                bool byRef = false;
                if (acceptKw("var"))
                    byRef = true;
                else if (acceptKw("const")) {
                } else if (is(Tok::Ident) && tok().text == "out" && peekTok().kind == Tok::Ident) {
                    next();
                    byRef = true;
                }
                std::vector<Token> names;
                do {
                    names.push_back(tok());
                    expectIdent();
                } while (accept(Tok::Comma));
                if (!accept(Tok::Colon)) expected(":");
                TypePtr pt;
                if (isKw("array") && peekTok().kind == Tok::Keyword && peekTok().text == "of") {
                    next();
                    next();
                    auto t = makeType(Kind::Array);
                    t->element = parseType({});
                    prog_.types.push_back(t);
                    pt = t;
                } else {
                    pt = parseType({});
                }
                for (const auto& n : names) {
                    for (const auto& prev : r->params)
                        if (LowerCase(prev.name) == n.text)
                            failAt(n, "Paramètre redéclaré '" + n.spelling + "'");
                    r->params.push_back({n.spelling, pt, byRef});
                }
            } while (accept(Tok::Semicolon));
        }
        expect(Tok::RParen, ")");
    }
    r->result = voidType();
    if (isFunction) {
        expect(Tok::Colon, ":");
        r->result = parseType({});
    }
    (void)native;
    // A forward declaration is completed by the later definition with the same heading.
    auto& scope = scopes_[1];
    if (auto it = scope.find(key); it != scope.end()) {
        Routine* prev = it->second.k == Symbol::K::Routine ? it->second.routine : nullptr;
        if (!prev || prev->defined || native || !sameHeading(*prev, *r))
            failAt(at, "Identificateur redéclaré '" + at.spelling + "'");
        return prev;
    }
    Symbol s;
    s.k = Symbol::K::Routine;
    s.routine = r.get();
    s.type = r->result;
    scope.emplace(key, s);
    prog_.routines.push_back(std::move(r));
    return prog_.routines.back().get();
}

bool Compiler::sameHeading(const Routine& a, const Routine& b) {
    if (a.params.size() != b.params.size() || !sameType(*a.result, *b.result)) return false;
    for (size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].byRef != b.params[i].byRef || !sameType(*a.params[i].type, *b.params[i].type))
            return false;
    return true;
}

void Compiler::parseRoutine() {
    Routine* r = parseRoutineHeader(false);
    expect(Tok::Semicolon, ";");
    if (is(Tok::Ident) && tok().text == "forward") {
        next();
        expect(Tok::Semicolon, ";");
        return;
    }
    current_ = r;
    r->localTypes.clear();
    r->paramSlot.clear();
    r->refCount = 0;
    scopes_.emplace_back();
    for (const auto& prm : r->params) {
        Symbol s;
        s.k = Symbol::K::Var;
        s.type = prm.type;
        if (prm.byRef) {
            s.storage = Storage::Ref;
            s.slot = r->refCount++;
        } else {
            s.storage = Storage::Local;
            s.slot = newVariable(false, prm.type);
        }
        r->paramSlot.push_back(s.slot);
        scopes_.back().emplace(LowerCase(prm.name), s);
    }
    if (r->result->kind != Kind::Void) {
        r->resultSlot = newVariable(false, r->result);
        Symbol s;
        s.k = Symbol::K::Var;
        s.type = r->result;
        s.storage = Storage::Local;
        s.slot = r->resultSlot;
        scopes_.back()["result"] = s;
    }
    localInits_.clear();
    parseDeclarations(false);
    if (!isKw("begin")) expected("begin");
    r->defined = true;  // before the body, so the routine can call itself
    StmtPtr body = parseCompound();
    if (!localInits_.empty()) {
        auto block = std::make_unique<Stmt>();
        block->op = Stmt::Op::Block;
        for (auto& st : localInits_) block->body.push_back(std::move(st));
        block->body.push_back(std::move(body));
        localInits_.clear();
        body = std::move(block);
    }
    r->body = std::move(body);
    expect(Tok::Semicolon, ";");
    scopes_.pop_back();
    current_ = nullptr;
}

StmtPtr Compiler::makeStmt(Stmt::Op op, const Token& at) {
    auto s = std::make_unique<Stmt>();
    s->op = op;
    s->line = at.line;
    s->column = at.column;
    return s;
}

StmtPtr Compiler::parseCompound() {
    const Token at = tok();
    expectKw("begin");
    auto block = makeStmt(Stmt::Op::Block, at);
    parseStatementList(block->body, "end");
    expectKw("end");
    return block;
}

void Compiler::parseStatementList(std::vector<StmtPtr>& out, const char* terminator) {
    for (;;) {
        if (isKw(terminator)) return;
        out.push_back(parseStatement());
        if (accept(Tok::Semicolon)) continue;
        if (!isKw(terminator)) expected(";");
    }
}

StmtPtr Compiler::parseStatement() {
    DepthGuard guard(*this);
    const Token at = tok();
    if (is(Tok::Semicolon) || isKw("end") || isKw("until") || isKw("else"))
        return makeStmt(Stmt::Op::Empty, at);
    if (isKw("begin")) return parseCompound();
    if (acceptKw("if")) {
        auto s = makeStmt(Stmt::Op::If, at);
        s->expr = condition(parseExpr());
        expectKw("then");
        s->body.push_back(parseStatement());
        if (acceptKw("else")) s->body.push_back(parseStatement());
        return s;
    }
    if (acceptKw("while")) {
        auto s = makeStmt(Stmt::Op::While, at);
        s->expr = condition(parseExpr());
        expectKw("do");
        ++loops_;
        s->body.push_back(parseStatement());
        --loops_;
        return s;
    }
    if (acceptKw("repeat")) {
        auto s = makeStmt(Stmt::Op::Repeat, at);
        ++loops_;
        parseStatementList(s->body, "until");
        --loops_;
        expectKw("until");
        s->expr = condition(parseExpr());
        return s;
    }
    if (acceptKw("for")) return parseFor(at);
    if (acceptKw("case")) return parseCase(at);
    if (isKw("with") || isKw("try") || isKw("raise") || isKw("goto"))
        fail("'" + tok().text + "' n'est pas pris en charge");
    if (is(Tok::Ident)) return parseSimpleStatement(at);
    fail("Instruction attendue mais '" + tokenText(tok()) + "' trouvé");
}

Token Compiler::tokAt(const Expr& e) const {
    Token t;
    t.line = e.line;
    t.column = e.column;
    return t;
}

StmtPtr Compiler::parseFor(const Token& at) {
    auto s = makeStmt(Stmt::Op::For, at);
    const Token vt = tok();
    const Symbol* sym = is(Tok::Ident) ? lookup(tok().text) : nullptr;
    if (!sym || sym->k != Symbol::K::Var) failAt(vt, "Variable de boucle attendue");
    if (!sym->type->isOrdinal()) failAt(vt, "La variable de boucle doit être de type ordinal");
    s->target = varExpr(*sym, vt);
    next();
    expect(Tok::Assign, ":=");
    s->expr = coerce(parseExpr(), sym->type);
    if (acceptKw("downto"))
        s->downto = true;
    else
        expectKw("to");
    s->expr2 = coerce(parseExpr(), sym->type);
    expectKw("do");
    ++loops_;
    s->body.push_back(parseStatement());
    --loops_;
    return s;
}

StmtPtr Compiler::parseCase(const Token& at) {
    auto s = makeStmt(Stmt::Op::Case, at);
    s->expr = parseExpr();
    const TypePtr sel = s->expr->type;
    if (!sel->isOrdinal() && sel->kind != Kind::String)
        failAt(at, "Sélecteur de 'case' ordinal ou chaîne attendu");
    expectKw("of");
    while (!isKw("else") && !isKw("end")) {
        CaseBranch b;
        do {
            Value lo = foldValue(*constExpr(sel));
            Value hi = lo;
            if (accept(Tok::DotDot)) hi = foldValue(*constExpr(sel));
            b.ranges.emplace_back(std::move(lo), std::move(hi));
        } while (accept(Tok::Comma));
        expect(Tok::Colon, ":");
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        if (!accept(Tok::Semicolon)) break;
    }
    if (acceptKw("else")) parseStatementList(s->body, "end");
    expectKw("end");
    return s;
}

ExprPtr Compiler::constExpr(const TypePtr& type) {
    const Token at = tok();
    ExprPtr e = coerce(parseSimple(), type);
    if (!e->constant) failAt(at, "Expression constante attendue");
    return e;
}

StmtPtr Compiler::parseSimpleStatement(const Token& at) {
    const std::string& key = tok().text;
    if (const Symbol* s = lookup(key);
        s && s->k == Symbol::K::Builtin &&
        (s->builtin == Builtin::Exit || s->builtin == Builtin::Break || s->builtin == Builtin::Continue)) {
        next();
        auto st = makeStmt(Stmt::Op::Call, at);
        auto e = makeExpr(Expr::Op::BuiltinCall, at, voidType());
        e->builtin = s->builtin;
        if (s->builtin != Builtin::Exit && loops_ == 0) failAt(at, "'" + at.spelling + "' hors d'une boucle");
        if (s->builtin == Builtin::Exit && accept(Tok::LParen)) {
            if (!current_ || current_->result->kind == Kind::Void)
                failAt(at, "'Exit' avec une valeur hors d'une fonction");
            auto target = makeExpr(Expr::Op::Var, at, current_->result);
            target->storage = Storage::Local;
            target->slot = current_->resultSlot;
            e->args.push_back(std::move(target));
            e->args.push_back(coerce(parseExpr(), current_->result));
            expect(Tok::RParen, ")");
        }
        st->expr = std::move(e);
        return st;
    }
    // Assigning to the function's own name sets its result.
    if (current_ && current_->result->kind != Kind::Void && peekTok().kind == Tok::Assign &&
        key == LowerCase(current_->name)) {
        next();
        next();
        auto st = makeStmt(Stmt::Op::Assign, at);
        st->target = makeExpr(Expr::Op::Var, at, current_->result);
        st->target->storage = Storage::Local;
        st->target->slot = current_->resultSlot;
        st->expr = coerce(parseExpr(), current_->result);
        return st;
    }
    ExprPtr d = parseDesignator(true);
    if (is(Tok::Assign)) {
        const Token asg = tok();
        next();
        if (!isLValue(*d) && d->op != Expr::Op::StrIndex)
            failAt(at, "Affectation impossible : ce n'est pas une variable");
        auto st = makeStmt(Stmt::Op::Assign, asg);
        ExprPtr value = coerce(parseExpr(), d->type);
        st->target = std::move(d);
        st->expr = std::move(value);
        return st;
    }
    if (d->op != Expr::Op::Call && d->op != Expr::Op::NativeCall && d->op != Expr::Op::BuiltinCall &&
        !(d->op == Expr::Op::Const && d->type->kind == Kind::Void))
        failAt(at, "Instruction attendue");
    auto st = makeStmt(Stmt::Op::Call, at);
    st->expr = std::move(d);
    return st;
}

bool Compiler::isLValue(const Expr& e) {
    switch (e.op) {
        case Expr::Op::Var:
            return true;
        case Expr::Op::Field:
            return e.args[0]->type->kind == Kind::Object || isLValue(*e.args[0]);
        case Expr::Op::Index:
            return isLValue(*e.args[0]);
        default:
            return false;
    }
}

}  // namespace velinor::script
