// The compiler's expressions: operators, designators, calls and constant folding.
#include "actions/script/script_compiler.h"

namespace velinor::script {

ExprPtr Compiler::makeExpr(Expr::Op op, const Token& at, TypePtr type) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->line = at.line;
    e->column = at.column;
    e->type = std::move(type);
    return e;
}

void Compiler::addArg(Expr& parent, ExprPtr child) {
    parent.height = std::max(parent.height, child->height + 1);
    if (parent.height > kMaxExprHeight)
        throw CompileError(parent.line, parent.column, "Expression trop complexe");
    parent.args.push_back(std::move(child));
}

ExprPtr Compiler::varExpr(const Symbol& s, const Token& at) {
    auto e = makeExpr(Expr::Op::Var, at, s.type);
    e->storage = s.storage;
    e->slot = s.slot;
    return e;
}

ExprPtr Compiler::constant(Value v, TypePtr type, const Token& at) {
    auto e = makeExpr(Expr::Op::Const, at, std::move(type));
    e->value = std::move(v);
    e->constant = true;
    return e;
}

Value Compiler::foldValue(const Expr& e) {
    try {
        return evaluateConstant(e);
    } catch (const RuntimeError& err) {
        throw CompileError(e.line, e.column, err.what());
    }
}

void Compiler::mismatch(const Expr& e, const Type& want) {
    if (e.type->kind == Kind::Void)
        throw CompileError(e.line, e.column, "Une procédure ne renvoie pas de valeur");
    throw CompileError(
        e.line, e.column,
        "Types incompatibles : '" + typeName(want) + "' attendu, '" + typeName(*e.type) + "' trouvé");
}

ExprPtr Compiler::coerce(ExprPtr e, const TypePtr& want) {
    const Type& w = *want;
    const Type& h = *e->type;
    if (h.kind == Kind::Void) mismatch(*e, w);
    if (&w == &h) return e;
    if (e->op == Expr::Op::BracketList && (w.kind == Kind::Set || w.kind == Kind::Array)) {
        if (w.kind == Kind::Array && w.isStatic && static_cast<int64_t>(e->args.size()) != w.high - w.low + 1)
            mismatch(*e, w);
        for (auto& a : e->args) {
            if (w.kind == Kind::Set && !(a->type->kind == Kind::Enum && a->type.get() == w.element.get()))
                mismatch(*a, *w.element);
            a = coerce(std::move(a), w.element);
        }
        e->type = want;
        return e;
    }
    switch (w.kind) {
        case Kind::Double:
            if (h.kind == Kind::Integer) {
                auto c = makeExpr(Expr::Op::ToDouble, tokAt(*e), doubleType());
                c->constant = e->constant;
                addArg(*c, std::move(e));
                return fold(std::move(c));
            }
            break;
        case Kind::Object:
            if (h.kind == Kind::Nil || (h.kind == Kind::Object && h.derivesFrom(w))) return e;
            break;
        default:
            break;
    }
    if (sameType(w, h)) return e;
    mismatch(*e, w);
}

ExprPtr Compiler::parseExpr() {
    DepthGuard guard(*this);
    ExprPtr left = parseSimple();
    for (;;) {
        const Token at = tok();
        const bool rel = is(Tok::Eq) || is(Tok::NotEq) || is(Tok::Less) || is(Tok::Greater) ||
                         is(Tok::LessEq) || is(Tok::GreaterEq) || isKw("in");
        if (!rel) return left;
        next();
        ExprPtr right = parseSimple();
        left = binary(at, std::move(left), std::move(right));
    }
}

ExprPtr Compiler::parseSimple() {
    DepthGuard guard(*this);
    const Token at = tok();
    ExprPtr left;
    if (is(Tok::Minus) || is(Tok::Plus)) {
        next();
        left = unary(at, parseTerm());
    } else {
        left = parseTerm();
    }
    while (is(Tok::Plus) || is(Tok::Minus) || isKw("or") || isKw("xor")) {
        const Token op = tok();
        next();
        left = binary(op, std::move(left), parseTerm());
    }
    return left;
}

ExprPtr Compiler::parseTerm() {
    ExprPtr left = parseFactor();
    while (is(Tok::Star) || is(Tok::Slash) || isKw("div") || isKw("mod") || isKw("and") || isKw("shl") ||
           isKw("shr")) {
        const Token op = tok();
        next();
        left = binary(op, std::move(left), parseFactor());
    }
    return left;
}

ExprPtr Compiler::parseFactor() {
    DepthGuard guard(*this);
    const Token at = tok();
    switch (at.kind) {
        case Tok::Integer:
            next();
            return constant(Value::integer(at.integer), integerType(), at);
        case Tok::Real:
            next();
            return constant(Value::real(at.real), doubleType(), at);
        case Tok::String:
            next();
            return constant(Value::string(at.text), stringType(), at);
        case Tok::LParen: {
            next();
            ExprPtr e = parseExpr();
            expect(Tok::RParen, ")");
            return postfix(std::move(e));
        }
        case Tok::LBracket:
            return parseBracketList();
        case Tok::Minus:
        case Tok::Plus:
            next();
            return unary(at, parseFactor());
        case Tok::Keyword:
            if (at.text == "not") {
                next();
                return unary(at, parseFactor());
            }
            if (at.text == "nil") {
                next();
                return constant(Value{}, nilType(), at);
            }
            break;
        case Tok::Ident:
            return parseDesignator(false);
        default:
            break;
    }
    if (is(Tok::End)) fail("Fin du texte inattendue : expression attendue");
    fail("Expression attendue mais '" + tokenText(at) + "' trouvé");
}

ExprPtr Compiler::parseBracketList() {
    const Token at = tok();
    next();
    auto e = makeExpr(Expr::Op::BracketList, at, nullptr);
    e->constant = true;
    if (!is(Tok::RBracket)) {
        do {
            ExprPtr item = parseExpr();
            if (accept(Tok::DotDot))
                failAt(at, "Les intervalles dans les ensembles ne sont pas pris en charge");
            e->constant = e->constant && item->constant;
            addArg(*e, std::move(item));
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBracket, "]");
    // Without a context, [enum values] is a set and anything else an array of the items' type.
    if (e->args.empty()) {
        auto t = makeType(Kind::Array);
        t->element = integerType();
        prog_.types.push_back(t);
        e->type = t;
        return e;
    }
    TypePtr elem = e->args[0]->type;
    for (const auto& a : e->args) {
        if (a->type->kind == Kind::Double && elem->kind == Kind::Integer) elem = a->type;
    }
    if (elem->kind == Kind::Void || elem->kind == Kind::Nil) mismatch(*e->args[0], *integerType());
    for (auto& a : e->args) a = coerce(std::move(a), elem);
    auto t = makeType(elem->kind == Kind::Enum ? Kind::Set : Kind::Array);
    t->element = elem;
    prog_.types.push_back(t);
    e->type = t;
    return e;
}

std::vector<ExprPtr> Compiler::parseArgs() {
    std::vector<ExprPtr> args;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do args.push_back(parseExpr());
            while (accept(Tok::Comma));
        }
        expect(Tok::RParen, ")");
    }
    return args;
}

ExprPtr Compiler::parseDesignator(bool statement) {
    const Token at = tok();
    const Symbol* s = lookup(at.text);
    if (!s) failAt(at, "Identificateur inconnu '" + at.spelling + "'");
    next();
    switch (s->k) {
        case Symbol::K::Const:
            return postfix(constant(s->value, s->type, at));
        case Symbol::K::Var:
            return postfix(varExpr(*s, at));
        case Symbol::K::Routine: {
            Routine* r = s->routine;
            std::vector<ExprPtr> args = parseArgs();
            return postfix(call(at, r, std::move(args)));
        }
        case Symbol::K::Builtin: {
            const Builtin b = s->builtin;
            if (b == Builtin::Exit || b == Builtin::Break || b == Builtin::Continue)
                failAt(at, "'" + at.spelling + "' ne peut pas être utilisé dans une expression");
            std::vector<ExprPtr> args = parseArgs();
            return postfix(builtinCall(at, b, std::move(args), statement));
        }
        case Symbol::K::Type: {
            const TypePtr t = s->type;
            if (accept(Tok::Dot)) {
                const Token mt = tok();
                const std::string m = expectIdent();
                if (t->kind != Kind::Object || m != "create")
                    failAt(mt, "Méthode inconnue '" + mt.spelling + "'");
                parseArgs();
                return postfix(makeExpr(Expr::Op::NewObject, at, t));
            }
            if (!is(Tok::LParen)) failAt(at, "Type utilisé comme valeur '" + at.spelling + "'");
            std::vector<ExprPtr> args = parseArgs();
            if (args.size() != 1) failAt(at, "Un seul argument attendu pour le transtypage");
            return postfix(cast(at, t, std::move(args[0])));
        }
    }
    failAt(at, "Identificateur inconnu '" + at.spelling + "'");
}

ExprPtr Compiler::cast(const Token& at, const TypePtr& t, ExprPtr arg) {
    const Type& from = *arg->type;
    if (t->isOrdinal() && from.isOrdinal()) {
        auto e = makeExpr(Expr::Op::Cast, at, t);
        e->constant = arg->constant;
        addArg(*e, std::move(arg));
        return fold(std::move(e));
    }
    return coerce(std::move(arg), t);
}

ExprPtr Compiler::postfix(ExprPtr e) {
    for (;;) {
        const Token at = tok();
        if (accept(Tok::Dot)) {
            const Token ft = tok();
            const std::string name = expectIdent();
            const Type& t = *e->type;
            if (t.kind == Kind::Object && (name == "free" || name == "destroy")) {
                parseArgs();
                // Objects are shared and released with their last reference.
                e = constant(Value{}, voidType(), at);
                continue;
            }
            if (t.kind != Kind::Record && t.kind != Kind::Object)
                failAt(ft, "Enregistrement ou objet attendu");
            const int fi = t.fieldIndex(name);
            if (fi < 0) failAt(ft, "Champ inconnu '" + ft.spelling + "'");
            auto f = makeExpr(Expr::Op::Field, ft, t.fields[static_cast<size_t>(fi)].type);
            f->slot = fi;
            addArg(*f, std::move(e));
            e = std::move(f);
        } else if (accept(Tok::LBracket)) {
            do {
                ExprPtr index = parseExpr();
                if (index->type->kind != Kind::Integer && index->type->kind != Kind::Enum)
                    failAt(tokAt(*index), "Indice entier attendu");
                const Type& t = *e->type;
                ExprPtr ix;
                if (t.kind == Kind::String) {
                    ix = makeExpr(Expr::Op::StrIndex, at, stringType());
                } else if (t.kind == Kind::Array) {
                    ix = makeExpr(Expr::Op::Index, at, t.element);
                } else {
                    failAt(at, "Tableau ou chaîne attendu");
                }
                ix->constant = e->constant && index->constant;
                addArg(*ix, std::move(e));
                addArg(*ix, std::move(index));
                e = fold(std::move(ix));
            } while (accept(Tok::Comma));
            expect(Tok::RBracket, "]");
        } else {
            return e;
        }
    }
}

ExprPtr Compiler::call(const Token& at, Routine* r, std::vector<ExprPtr> args) {
    if (args.size() != r->params.size())
        failAt(at, "Nombre de paramètres incorrect pour '" + r->name +
                       "' : " + std::to_string(r->params.size()) + " attendu(s), " +
                       std::to_string(args.size()) + " donné(s)");
    auto e = makeExpr(r->native ? Expr::Op::NativeCall : Expr::Op::Call, at, r->result);
    e->routine = r;
    for (size_t i = 0; i < args.size(); ++i) {
        const Param& prm = r->params[i];
        if (prm.byRef) {
            if (!isLValue(*args[i]))
                failAt(tokAt(*args[i]), "Variable attendue pour le paramètre '" + prm.name + "'");
            if (!sameType(*args[i]->type, *prm.type)) mismatch(*args[i], *prm.type);
            addArg(*e, std::move(args[i]));
        } else {
            addArg(*e, coerce(std::move(args[i]), prm.type));
        }
    }
    return e;
}

ExprPtr Compiler::unary(const Token& at, ExprPtr operand) {
    const Type& t = *operand->type;
    auto e = makeExpr(Expr::Op::Unary, at, operand->type);
    e->oper = at.kind;
    e->operWord = at.kind == Tok::Keyword ? at.text : std::string();
    if (at.kind == Tok::Keyword) {  // not
        if (t.kind != Kind::Boolean && t.kind != Kind::Integer) mismatch(*operand, *booleanType());
    } else if (!isNumeric(t)) {
        mismatch(*operand, *integerType());
    }
    e->constant = operand->constant;
    addArg(*e, std::move(operand));
    return fold(std::move(e));
}

ExprPtr Compiler::binary(const Token& at, ExprPtr l, ExprPtr r) {
    const std::string word = at.kind == Tok::Keyword ? at.text : std::string();
    auto numericPair = [&](bool forceDouble) -> TypePtr {
        if (!isNumeric(*l->type)) mismatch(*l, *doubleType());
        if (!isNumeric(*r->type)) mismatch(*r, *doubleType());
        if (forceDouble || l->type->kind == Kind::Double || r->type->kind == Kind::Double) {
            l = coerce(std::move(l), doubleType());
            r = coerce(std::move(r), doubleType());
            return doubleType();
        }
        return integerType();
    };
    TypePtr result;
    const Kind lk = l->type->kind, rk = r->type->kind;
    switch (at.kind) {
        case Tok::Plus:
            if (lk == Kind::String || rk == Kind::String) {
                if (lk != Kind::String) mismatch(*l, *stringType());
                if (rk != Kind::String) mismatch(*r, *stringType());
                result = stringType();
                break;
            }
            [[fallthrough]];
        case Tok::Minus:
        case Tok::Star:
            if (lk == Kind::Set || rk == Kind::Set) {
                TypePtr st = lk == Kind::Set ? l->type : r->type;
                l = coerce(std::move(l), st);
                r = coerce(std::move(r), st);
                result = st;
                break;
            }
            result = numericPair(false);
            break;
        case Tok::Slash:
            result = numericPair(true);
            break;
        case Tok::Keyword:
            if (word == "div" || word == "mod" || word == "shl" || word == "shr") {
                if (lk != Kind::Integer) mismatch(*l, *integerType());
                if (rk != Kind::Integer) mismatch(*r, *integerType());
                result = integerType();
            } else if (word == "and" || word == "or" || word == "xor") {
                if (lk == Kind::Integer && rk == Kind::Integer) {
                    result = integerType();
                } else {
                    if (lk != Kind::Boolean) mismatch(*l, *booleanType());
                    if (rk != Kind::Boolean) mismatch(*r, *booleanType());
                    result = booleanType();
                }
            } else if (word == "in") {
                if (rk == Kind::Set) {
                    l = coerce(std::move(l), r->type->element);
                } else if (rk == Kind::Array) {
                    l = coerce(std::move(l), r->type->element);
                } else {
                    mismatch(*r, *l->type);
                }
                result = booleanType();
            }
            break;
        default: {  // comparisons
            if (isNumeric(*l->type) && isNumeric(*r->type)) {
                numericPair(false);
            } else if (lk == Kind::Object || lk == Kind::Nil || rk == Kind::Object || rk == Kind::Nil) {
                if (at.kind != Tok::Eq && at.kind != Tok::NotEq) mismatch(*r, *l->type);
                if (!((lk == Kind::Object || lk == Kind::Nil) && (rk == Kind::Object || rk == Kind::Nil)))
                    mismatch(*r, *l->type);
            } else if (lk == Kind::Set || rk == Kind::Set) {
                if (at.kind != Tok::Eq && at.kind != Tok::NotEq) mismatch(*r, *l->type);
                TypePtr st = lk == Kind::Set ? l->type : r->type;
                l = coerce(std::move(l), st);
                r = coerce(std::move(r), st);
            } else {
                if (lk != Kind::String && lk != Kind::Boolean && lk != Kind::Enum)
                    mismatch(*l, *integerType());
                r = coerce(std::move(r), l->type);
            }
            result = booleanType();
        }
    }
    auto e = makeExpr(Expr::Op::Binary, at, result);
    e->oper = at.kind;
    e->operWord = word;
    e->constant = l->constant && r->constant;
    addArg(*e, std::move(l));
    addArg(*e, std::move(r));
    return fold(std::move(e));
}

namespace {

// A standard routine whose arguments only have to take given types: their types in order
// (those from `least` on may be left out) and the type of the result.
struct PlainSignature {
    Builtin builtin;
    size_t least;
    std::vector<const TypePtr& (*)()> params;
    const TypePtr& (*result)();
};

const PlainSignature* plainSignature(Builtin b) {
    const auto I = integerType, D = doubleType, B = booleanType, S = stringType;
    static const PlainSignature kSignatures[] = {
        {Builtin::Chr, 1, {I}, S},
        {Builtin::IntToStr, 1, {I}, S},
        {Builtin::StrToInt, 1, {S}, I},
        {Builtin::StrToIntDef, 2, {S, I}, I},
        {Builtin::FloatToStr, 1, {D}, S},
        {Builtin::StrToFloat, 1, {S}, D},
        {Builtin::BoolToStr, 1, {B}, S},
        {Builtin::Copy, 2, {S, I, I}, S},
        {Builtin::Pos, 2, {S, S}, I},
        {Builtin::UpperCase, 1, {S}, S},
        {Builtin::LowerCase, 1, {S}, S},
        {Builtin::Trim, 1, {S}, S},
        {Builtin::TrimLeft, 1, {S}, S},
        {Builtin::TrimRight, 1, {S}, S},
        {Builtin::QuotedStr, 1, {S}, S},
        {Builtin::Sqrt, 1, {D}, D},
        {Builtin::Frac, 1, {D}, D},
        {Builtin::Int, 1, {D}, D},
        {Builtin::Round, 1, {D}, I},
        {Builtin::Trunc, 1, {D}, I},
        {Builtin::Odd, 1, {I}, B},
        {Builtin::IntToHex, 2, {I, I}, S},
        {Builtin::StringOfChar, 2, {S, I}, S},
    };
    for (const PlainSignature& signature : kSignatures)
        if (signature.builtin == b) return &signature;
    return nullptr;
}

}  // namespace

ExprPtr Compiler::builtinCall(const Token& at, Builtin b, std::vector<ExprPtr> args, bool statement) {
    auto count = [&](size_t lo, size_t hi) {
        if (args.size() < lo || args.size() > hi)
            failAt(at, "Nombre de paramètres incorrect pour '" + at.spelling + "'");
    };
    auto want = [&](size_t i, const TypePtr& t) { args[i] = coerce(std::move(args[i]), t); };
    auto lvalue = [&](size_t i) {
        if (!isLValue(*args[i])) failAt(tokAt(*args[i]), "Variable attendue");
    };
    TypePtr result = voidType();
    bool pure = true;
    if (const PlainSignature* signature = plainSignature(b)) {
        count(signature->least, signature->params.size());
        for (size_t i = 0; i < args.size(); ++i) want(i, signature->params[i]());
        result = signature->result();
    } else {
        switch (b) {
            case Builtin::Length:
            case Builtin::High:
            case Builtin::Low:
                count(1, 1);
                if (args[0]->type->kind != Kind::String && args[0]->type->kind != Kind::Array)
                    mismatch(*args[0], *stringType());
                result = integerType();
                break;
            case Builtin::Ord:
                count(1, 1);
                if (!args[0]->type->isOrdinal() && args[0]->type->kind != Kind::String)
                    mismatch(*args[0], *integerType());
                result = integerType();
                break;
            case Builtin::Succ:
            case Builtin::Pred:
                count(1, 1);
                if (!args[0]->type->isOrdinal()) mismatch(*args[0], *integerType());
                result = args[0]->type;
                break;
            case Builtin::Abs:
            case Builtin::Sqr:
                count(1, 1);
                if (!isNumeric(*args[0]->type)) mismatch(*args[0], *doubleType());
                result = args[0]->type;
                break;
            case Builtin::Assigned:
                count(1, 1);
                if (args[0]->type->kind != Kind::Object && args[0]->type->kind != Kind::Nil)
                    mismatch(*args[0], *nilType());
                result = booleanType();
                pure = false;
                break;
            case Builtin::Inc:
            case Builtin::Dec:
                count(1, 2);
                lvalue(0);
                if (!args[0]->type->isOrdinal()) mismatch(*args[0], *integerType());
                if (args.size() == 2) want(1, integerType());
                pure = false;
                break;
            case Builtin::SetLength:
                count(2, 2);
                lvalue(0);
                if (args[0]->type->kind != Kind::String &&
                    !(args[0]->type->kind == Kind::Array && !args[0]->type->isStatic))
                    mismatch(*args[0], *stringType());
                want(1, integerType());
                pure = false;
                break;
            case Builtin::Delete:
                count(3, 3);
                lvalue(0);
                want(0, stringType());
                want(1, integerType());
                want(2, integerType());
                pure = false;
                break;
            case Builtin::Insert:
                count(3, 3);
                want(0, stringType());
                lvalue(1);
                want(1, stringType());
                want(2, integerType());
                pure = false;
                break;
            default:
                failAt(at, "Routine inconnue '" + at.spelling + "'");
        }
    }
    if (result->kind == Kind::Void && !statement) failAt(at, "Une procédure ne renvoie pas de valeur");
    auto e = makeExpr(Expr::Op::BuiltinCall, at, result);
    e->builtin = b;
    e->constant = pure;
    for (auto& a : args) {
        e->constant = e->constant && a->constant;
        addArg(*e, std::move(a));
    }
    return fold(std::move(e));
}

}  // namespace velinor::script
