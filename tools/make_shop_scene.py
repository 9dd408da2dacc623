#!/usr/bin/env python3
"""Writes assets/scenes/Shop.json, the shop scene's layout (tabs, cards, buttons), from the
tables below, so a price or a card is changed in one place and the cards stay aligned.
Every word on it is a key of assets/text/strings.json and every number is formatted by the game
in the player's language (LocalizedText), so the layout holds no English.

    tools/make_shop_scene.py        # rewrites assets/scenes/Shop.json
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
INK = "#3d2c3a"

# Character cards: text key of the name, skin of the thrower's skeleton, hero grenade sprite,
# text key of its line and the number in it (None: a line without one).
CHARACTERS = [
    ("shop.char.rookie", "character_01", "grenade", "shop.char.rookie.line", None),
    ("shop.char.blaze", "character_02", "grenade_hero_1", "shop.char.blaze.line", 3),
    ("shop.char.frost", "character_04", "grenade_hero_2", "shop.char.frost.line", 3),
    ("shop.char.volt", "character_03", "grenade_hero_3", "shop.char.volt.line", 3),
]
CHARACTER_PRICE = [0, 25000, 60000, 120000]
BOOSTER_PRICE = [1000, 1000, 5000, 9000, 40000, 9000, 52000, 50000, 16000, 60000]
# Booster item contents by booster id (0 path, 1 magnet, 2 rocket).
BOOSTER_CONTENTS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (10, 0, 0), (0, 0, 10), (0, 10, 0),
                    (10, 0, 10), (0, 10, 10), (10, 10, 0), (10, 10, 10)]
BOOSTER_SPRITES = ["trajectory_dot", "magnet", "rocket"]
# Text keys of a booster card's name by the items in it (0 path, 1 magnet, 2 rocket).
BOOSTER_NAMES = {(0,): "shop.booster.path", (1,): "shop.booster.magnet", (2,): "shop.booster.rocket",
                 (0, 2): "shop.booster.path_rocket", (1, 2): "shop.booster.magnet_rocket",
                 (0, 1): "shop.booster.path_magnet", (0, 1, 2): "shop.booster.all"}
PACK_COINS = [5000, 18000, 40000, 70000]
TABS = ["shop.tab.characters", "shop.tab.boosters", "shop.tab.coins"]
VIDEO_COINS_SHOWN = 300  # until the shop draws this visit's amount


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
    return {"type": "RectTransform", "stretch": True}


def text(value, size=28, color="#ffffff", align="MiddleCenter", outline=True, bold=True):
    """A label's Text: `value` is a number or a symbol; words come from loc()."""
    t = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "bold": bold}
    if outline:
        t.update({"outlineWidth": 2, "outlineColor": INK})
    return t


def loc(key="", *numbers):
    """Fills the label from the string table: the text of `key` with `numbers` in its
    placeholders, or with no key the first number alone, grouped as the language writes it."""
    c = {"type": "LocalizedText"}
    if key:
        c["key"] = key
    if numbers:
        c["numbers"] = list(numbers)
    return c


def image(sprite=None, color=None, radius=None, raycast=True, aspect=False):
    i = {"type": "Image"}
    if sprite:
        i["sprite"] = sprite
    if color:
        i["color"] = color
    if radius:
        i["cornerRadius"] = radius
    if not raycast:
        i["raycastTarget"] = False
    if aspect:
        i["preserveAspect"] = True
    return i


def button(method, arg=None, target="Shop"):
    call = {"target": target, "method": method}
    if arg is not None:
        call["arg"] = arg
    return {"type": "Button", "pressedScale": 0.93, "onClick": [call]}


def obj(name, components, children=None, active=True):
    o = {"name": name, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def label(name, key, pos, size, font=28, color="#ffffff", outline=True, anchor=(0.5, 0),
          numbers=()):
    return obj(name, [rect(pos, size, anchor, (0.5, 0)), text("", font, color, outline=outline),
                      loc(key, *numbers)])


def coin_price(price, pos, anchor=(0.5, 0)):
    return obj("Price", [rect(pos, (200, 44), anchor, (0.5, 0))], [
        obj("Coin", [rect((-70, 0), (40, 40), (0.5, 0.5)), image("coin", raycast=False, aspect=True)]),
        obj("Label", [rect((20, 0), (150, 44), (0.5, 0.5)), text(str(price), 30, "#ffe27a"),
                      loc("", price)]),
    ])


def character_card(i):
    name, skin, grenade, line, count = CHARACTERS[i]
    x = -465 + i * 310
    price = CHARACTER_PRICE[i]
    buy = obj("Buy", [rect((0, -16), (220, 70), (0.5, 1), (0.5, 1)), image("button_green"),
                      button("OnBuyCharacterClick", i)],
              [obj("Label", [stretch(), text(str(price) if price else "", 30),
                             loc("", price) if price else loc("shop.free")]),
               obj("Coin", [rect((-88, 0), (40, 40), (0.5, 0.5)),
                            image("coin", raycast=False, aspect=True)])])
    equip = obj("Equip", [rect((0, -16), (220, 70), (0.5, 1), (0.5, 1)), image("button_blue"),
                          button("EquipCharacter", i)],
                [obj("Label", [stretch(), text("", 30), loc("shop.equip")])], active=False)
    selected = obj("Selected", [rect((0, -16), (220, 70), (0.5, 1), (0.5, 1)),
                                image("button_orange", raycast=False),
                                {"type": "Animator", "controller": "selected_badge",
                                 "updateMode": "UnscaledTime"}],
                   [obj("Label", [stretch(), text("", 30), loc("shop.selected")])],
                   active=False)
    return obj(f"Character{i}", [rect((x, 10), (290, 460), (0.5, 0), (0.5, 0)),
                                 image(color="#fff4dc", radius=20)], [
        label("Name", name, (0, 12), (280, 44), 34, INK, outline=False),
        obj("Stage", [rect((0, 62), (230, 200), (0.5, 0), (0.5, 0)),
                      image(color="#bfe6fb", radius=16, raycast=False)]),
        obj("Preview", [rect((0, 250), (10, 10), (0.5, 0), (0.5, 0.5)),
                        {"type": "SkeletonGraphic", "skeletonDataAsset": "thrower",
                         "initialSkinName": skin, "animationName": "idle", "loop": True,
                         "pixelsPerUnit": 120, "raycastTarget": False}]),
        obj("Grenade", [rect((-108, 282), (50, 50), (0.5, 0), (0.5, 0)),
                        image(grenade, raycast=False, aspect=True)]),
        obj("Line", [rect((28, 282), (216, 50), (0.5, 0), (0.5, 0)),
                     text("", 19, INK, "MiddleLeft", outline=False) | {"wrap": True},
                     loc(line, *([count] if count else []))]),
        buy, equip, selected,
    ])


def booster_card(i):
    col, row = i % 5, i // 5
    x, y = -488 + col * 244, 6 + row * 238
    contents = BOOSTER_CONTENTS[i]
    icons = [(b, n) for b, n in enumerate(contents) if n]
    children = [obj("Face", [stretch(), image(color="#ffffe1", radius=18, raycast=False)])]
    for k, (b, n) in enumerate(icons):
        cx = (k - (len(icons) - 1) / 2) * 72
        children.append(obj(f"Icon{b}", [rect((cx, 20), (60, 60), (0.5, 0), (0.5, 0)),
                                         image(BOOSTER_SPRITES[b], raycast=False, aspect=True)]))
        children.append(obj(f"Count{b}", [rect((cx, 84), (72, 30), (0.5, 0), (0.5, 0)),
                                          text(f"+{n}", 24, INK, outline=False),
                                          loc("common.plus", n)]))
    title = BOOSTER_NAMES[tuple(b for b, _ in icons)]
    children.append(label("Name", title, (0, 116), (220, 30), 18, INK, outline=False))
    children.append(obj("Buy", [rect((0, -12), (200, 60), (0.5, 1), (0.5, 1)),
                                image("button_green", raycast=False)],
                        [obj("Label", [stretch(), text(str(BOOSTER_PRICE[i]), 28),
                                       loc("", BOOSTER_PRICE[i])]),
                         obj("Coin", [rect((-78, 0), (36, 36), (0.5, 0.5)),
                                      image("coin", raycast=False, aspect=True)])]))
    return obj(f"Item{i}", [rect((x, y), (228, 226), (0.5, 0), (0.5, 0)), image(color="#00000000"),
                            button("OnBuyBoosterClick", i)], children)


def pack_card(i):
    x = -500 + i * 230
    return obj(f"Pack{i}", [rect((x, 40), (210, 380), (0.5, 0), (0.5, 0)),
                            image(color="#fff4dc", radius=18)], [
        obj("Coin", [rect((0, 40), (110, 110), (0.5, 0), (0.5, 0)),
                     image("coin", raycast=False, aspect=True)]),
        label("Amount", "", (0, 176), (200, 50), 38, INK, outline=False,
              numbers=(PACK_COINS[i],)),
        label("Coins", "shop.coins", (0, 222), (200, 34), 24, INK, outline=False),
        obj("Buy", [rect((0, -20), (170, 70), (0.5, 1), (0.5, 1)), image("button_green"),
                    button("OnBuyRubyClick", i)],
            [obj("Label", [stretch(), text("", 30), loc("coinpacks.buy")])]),
    ])


def video_card():
    return obj("FreeCoins", [rect((460, 40), (230, 380), (0.5, 0), (0.5, 0)),
                             image(color="#dff3d6", radius=18)], [
        label("Title", "shop.free_coins", (0, 24), (220, 40), 24, INK, outline=False),
        obj("Coin", [rect((0, 80), (90, 90), (0.5, 0), (0.5, 0)),
                     image("coin", raycast=False, aspect=True)]),
        # The shop writes this visit's amount here itself, so no LocalizedText would undo it.
        obj("Amount", [rect((0, 186), (220, 50), (0.5, 0), (0.5, 0)),
                       text(f"+{VIDEO_COINS_SHOWN}", 40, "#4cbb47")]),
        label("Line", "shop.watch_video", (0, 240), (220, 34), 20, INK, outline=False),
        obj("Watch", [rect((0, -20), (180, 70), (0.5, 1), (0.5, 1)), image("button_orange"),
                      button("WatchVideo")],
            [obj("Label", [stretch(), text("", 30), loc("shop.watch")])]),
    ])


def tab_button(i):
    x = -300 + i * 300
    return obj(f"Tab{i}", [rect((x, 112), (280, 68), (0.5, 0), (0.5, 0)),
                           image(color="#32354aa0", radius=24), button("TabChanged", i)], [
        obj("Selected", [stretch(), image(color="#ffcd3c", radius=24, raycast=False)],
            active=False),
        obj("Label", [stretch(), text("", 32), loc(TABS[i])]),
    ])


def content(name, children):
    return obj(name, [rect((0, 196), (1280, 500), (0.5, 0), (0.5, 0))], children, active=False)


def main():
    tabs = [tab_button(i) for i in range(3)]
    contents = [
        content("CharacterContent", [character_card(i) for i in range(4)]),
        content("BoosterContent", [booster_card(i) for i in range(10)]),
        content("PackContent", [pack_card(i) for i in range(4)] + [video_card()]),
    ]
    top = [
        obj("Back", [rect((24, 20), (84, 84), (0, 0), (0, 0)), image("button_red"),
                     button("BackButton", target="Shop/Back"), {"type": "ButtonShopSound"}],
            [obj("Label", [stretch(), text("<", 48)])]),
        obj("Title", [rect((0, 18), (500, 84), (0.5, 0), (0.5, 0)),
                      text("", 64, "#ffcd3c"), loc("shop.title")]),
        obj("Balance", [rect((-24, 26), (280, 70), (1, 0), (1, 0)),
                        image(color="#32354aa0", radius=35, raycast=False)], [
            obj("CoinsTextPos", [rect((6, 0), (60, 60), (0, 0.5), (0, 0.5)),
                                 image("coin", raycast=False, aspect=True)]),
            obj("Label", [rect((76, 0), (-90, 0), (0, 0), (0, 0)) | {"anchorMax": [1, 1]},
                          text("0", 32, align="MiddleLeft")]),
        ]),
    ]
    n = range(4)
    shop = {
        "name": "Shop",
        "components": [
            {"type": "Canvas", "sortingOrder": 100},
            # The card rows are laid out for 16:9 and the full height; a 4:3 tablet, a notch or a
            # banner shows them whole, smaller.
            {"type": "CanvasScaler", "minWidth": 1280, "minHeight": 720},
            {"type": "ShopController", "sceneName": "Shop", "music": "Main1",
             "donotDestroyOnLoad": "Services", "_coinsText": "Shop/PackContent/FreeCoins/Amount",
             "_balanceText": "Shop/Balance/Label", "coinAdd": "CoinAdd"},
            {"type": "TabBehaviour",
             "tabButtons": [f"Shop/Tab{i}" for i in range(3)],
             "tabContents": ["Shop/CharacterContent", "Shop/BoosterContent", "Shop/PackContent"],
             "selectedTabs": [f"Shop/Tab{i}/Selected" for i in range(3)],
             "BuyCharacterArray": [f"Shop/CharacterContent/Character{i}/Buy" for i in n],
             "EquidCharacterArray": [f"Shop/CharacterContent/Character{i}/Equip" for i in n],
             "_Selected": [f"Shop/CharacterContent/Character{i}/Selected" for i in n],
             "_buttonChars": [f"Shop/CharacterContent/Character{i}/Buy" for i in range(1, 4)],
             "_buttonPacks": [f"Shop/PackContent/Pack{i}/Buy" for i in n],
             "_buttonItems": [f"Shop/BoosterContent/Item{i}" for i in range(10)]},
        ],
        "children": top + tabs + contents,
    }
    scene = {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 6, "backgroundColor": "#6ec3f0"}]},
        {"name": "Sky", "components": [{"type": "SpriteRenderer", "sprite": "sky",
                                        "sortingLayer": -100}]},
        {"name": "Hills", "position": [0, -1.5],
         "components": [{"type": "SpriteRenderer", "sprite": "hills", "sortingLayer": -80}]},
        {"name": "Dim", "components": [{"type": "Canvas", "sortingOrder": 50}],
         "children": [obj("Shade", [stretch(), image(color="#2a1f3060", raycast=False)])]},
        shop,
        {"template": "Toast"},
    ]}
    out = ROOT / "assets" / "scenes" / "Shop.json"
    out.write_text(json.dumps(scene, indent=1) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
