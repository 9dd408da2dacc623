/*
 * Turns a template's JSON list of wired calls into appliers, each of which fills one
 * PersistentCall at instantiation. The shape of the JSON is checked at once, and the code after
 * each Fail relies on it not returning. Whether the target exists and takes the message is checked
 * through DeferReference against template nodes. The appliers capture the path rather than an
 * object, so every instantiation resolves its own target.
 */
#include "platform/core/unity_event.h"

namespace {
// The component types an object node gets when instantiated: a template instance brings its
// template's first.
void NodeComponents(const TemplateNode& node, std::vector<const ComponentType*>& out) {
  if (node.instanceOf) NodeComponents(node.instanceOf->root(), out);
  for (auto& c : node.components)
    out.push_back(c.type);
}

bool TakesMessage(const TemplateNode& node, const std::string& method) {
  std::vector<const ComponentType*> types;
  NodeComponents(node, types);
  for (const ComponentType* t : types) {
    // Only template nodes exist here, so a probe instance answers for the type; the cast gives
    // null for a component that receives no messages.
    auto* receiver = dynamic_cast<MessageReceiver*>(detail::ProbeInstance(t->name));
    if (receiver && receiver->HasMessage(method)) return true;
  }
  return false;
}
}  // namespace

namespace detail {
std::vector<Applier<PersistentCall>> ParsePersistentCalls(const Json& j, LoadContext& ctx) {
  if (!j.is_array()) ctx.Fail("expected an array of calls ({\"target\", \"method\", \"arg\"})");
  std::vector<Applier<PersistentCall>> out;
  for (size_t i = 0; i < j.size(); ++i) {
    PathSegment seg(ctx, std::to_string(i));
    const Json& call = j[i];
    if (!call.is_object()) ctx.Fail("expected a call {\"target\", \"method\", \"arg\"}");
    for (auto& [key, value] : call.items()) {
      if (key != "target" && key != "method" && key != "arg") {
        PathSegment k(ctx, key);
        ctx.Fail("unknown field '" + key + "'");
      }
    }
    if (!call.contains("target")) ctx.Fail("a call needs a \"target\" (an object's path)");
    if (!call.contains("method") || !call["method"].is_string()) {
      PathSegment k(ctx, "method");
      ctx.Fail("expected the method's name (a string)");
    }
    std::string method = call["method"].get<std::string>();
    // Stays empty without "arg", which lets RunPersistent pass the event's own value on; an
    // explicit 0 or false is stored as 0 and replaces that value.
    std::optional<float> arg;
    if (call.contains("arg")) {
      PathSegment k(ctx, "arg");
      const Json& a = call["arg"];
      if (a.is_boolean())
        arg = a.get<bool>() ? 1.0f : 0.0f;
      else if (a.is_number())
        arg = detail::JsonFloat(a, ctx);
      else
        ctx.Fail("expected a number or true/false");
    }
    PathSegment t(ctx, "target");
    const Json& target = call["target"];
    if (!target.is_string()) ctx.Fail("expected the path of an object (a string)");
    std::string path = target.get<std::string>();
    // An empty string means the reference is good. Path and method are captured by copy because
    // the loop's locals may be gone when the check runs.
    ctx.DeferReference(path, [path, method](const TemplateNode* node) -> std::string {
      if (!node) return "reference '" + path + "' leads to no object of this file";
      if (!TakesMessage(*node, method))
        return "no component of object '" + path + "' takes the message '" + method +
               "' (components expose calls in their constructors)";
      return "";
    });
    out.push_back([path, method, arg](PersistentCall& c, InstantiateContext& ic) {
      c.target = ic.Resolve(path);
      c.method = method;
      c.argument = arg;
    });
  }
  return out;
}
}  // namespace detail
