#!/usr/bin/env python3
"""Writes augments.json and stats.json in the program's data-file format.

    tools/gen_dataset.py --sample data/      the small sample set shipped in data/
    tools/gen_dataset.py OUT_DIR             a full-size set (about 200 augments,
                                             170 champions with 150 augment rows
                                             each) for benchmarks and load tests

The figures are invented; the output depends only on the arguments, so the
same command always writes the same bytes. Real statistics come from the
outside update script.
"""

import argparse
import json
import os
import random

SEED = 20261231

# Item ids and their display names, grouped by the kind of build they suit.
ITEMS = {
    "crit": [(3031, "无尽之刃"), (3036, "多米尼克领主的致意"), (3094, "疾射火炮"), (3508, "夺萃之镰"),
             (6672, "海妖杀手"), (6676, "收集者"), (3032, "育恩塔尔荒野箭"), (3085, "卢安娜的飓风")],
    "attack_speed": [(3124, "鬼索的狂暴之刃"), (3153, "破败王者之刃"), (3115, "纳什之牙"), (6673, "不朽盾弓"),
                     (3085, "卢安娜的飓风"), (3094, "疾射火炮")],
    "mage": [(3089, "灭世者的死亡之帽"), (3135, "虚空之杖"), (3157, "中娅沙漏"), (3100, "巫妖之祸"),
             (4645, "影焰"), (4646, "风暴狂涌"), (6653, "兰德里的折磨"), (6655, "卢登的回声"),
             (6657, "时光之杖"), (3003, "大天使之杖"), (4633, "裂隙制造者")],
    "tank": [(3084, "心之钢"), (3068, "日炎圣盾"), (3110, "冰霜之心"), (3083, "狂徒铠甲"), (6662, "冰脉护手"),
             (3065, "振奋盔甲"), (2501, "霸王血铠"), (2502, "无终恨意"), (3119, "凛冬之临")],
    "fighter": [(3078, "三相之力"), (6333, "死亡之舞"), (3161, "朔极之矛"), (6610, "焚天"), (6692, "星蚀"),
                (6694, "赛瑞尔达的怨恨"), (6696, "公理圆弧"), (3004, "魔宗")],
    "support": [(3107, "救赎"), (3222, "米凯尔的祝福"), (6617, "月石再生器"), (6621, "黎明核心"),
                (6664, "璀璨回响"), (3065, "振奋盔甲")],
}

ROLE_KIND = {"marksman": "crit", "assassin": "fighter", "fighter": "fighter", "mage": "mage",
             "tank": "tank", "support": "support"}

SPELLS = [(4, "闪现"), (32, "标记"), (14, "点燃"), (3, "虚弱"), (7, "治疗术"), (21, "屏障"),
          (6, "幽灵疾步"), (1, "净化"), (13, "清晰术")]

# Champion id, title, English alias and roles.
CHAMPIONS = [
    (1, "黑暗之女", "Annie", ["mage"]), (2, "狂战士", "Olaf", ["fighter", "tank"]),
    (3, "正义巨像", "Galio", ["tank", "mage"]), (4, "卡牌大师", "TwistedFate", ["mage"]),
    (5, "德邦总管", "XinZhao", ["fighter", "assassin"]), (6, "无畏战车", "Urgot", ["fighter", "tank"]),
    (7, "诡术妖姬", "Leblanc", ["assassin", "mage"]), (8, "猩红收割者", "Vladimir", ["mage"]),
    (9, "远古恐惧", "Fiddlesticks", ["mage", "support"]), (10, "正义天使", "Kayle", ["fighter", "support"]),
    (11, "无极剑圣", "MasterYi", ["assassin", "fighter"]), (12, "牛头酋长", "Alistar", ["tank", "support"]),
    (13, "符文法师", "Ryze", ["mage"]), (14, "亡灵战神", "Sion", ["tank", "fighter"]),
    (15, "战争女神", "Sivir", ["marksman"]), (16, "众星之子", "Soraka", ["support", "mage"]),
    (17, "迅捷斥候", "Teemo", ["marksman", "assassin"]), (18, "麦林炮手", "Tristana", ["marksman"]),
    (19, "祖安怒兽", "Warwick", ["fighter", "tank"]), (20, "雪原双子", "Nunu", ["tank", "fighter"]),
    (21, "赏金猎人", "MissFortune", ["marksman"]), (22, "寒冰射手", "Ashe", ["marksman", "support"]),
    (23, "蛮族之王", "Tryndamere", ["fighter", "assassin"]), (24, "武器大师", "Jax", ["fighter", "assassin"]),
    (25, "堕落天使", "Morgana", ["mage", "support"]), (26, "时光守护者", "Zilean", ["support", "mage"]),
    (27, "炼金术士", "Singed", ["tank", "fighter"]), (28, "痛苦之拥", "Evelynn", ["assassin", "mage"]),
    (29, "瘟疫之源", "Twitch", ["marksman", "assassin"]), (30, "死亡颂唱者", "Karthus", ["mage"]),
    (31, "虚空恐惧", "Chogath", ["tank", "mage"]), (32, "殇之木乃伊", "Amumu", ["tank", "mage"]),
    (33, "披甲龙龟", "Rammus", ["tank", "fighter"]), (34, "冰晶凤凰", "Anivia", ["mage", "support"]),
    (35, "恶魔小丑", "Shaco", ["assassin"]), (36, "祖安狂人", "DrMundo", ["fighter", "tank"]),
    (37, "琴瑟仙女", "Sona", ["support", "mage"]), (38, "虚空行者", "Kassadin", ["assassin", "mage"]),
    (39, "刀锋舞者", "Irelia", ["fighter", "assassin"]), (40, "风暴之怒", "Janna", ["support", "mage"]),
    (41, "海洋之灾", "Gangplank", ["fighter"]), (42, "英勇投弹手", "Corki", ["marksman"]),
    (43, "天启者", "Karma", ["mage", "support"]), (44, "瓦洛兰之盾", "Taric", ["support", "fighter"]),
    (45, "邪恶小法师", "Veigar", ["mage"]), (48, "巨魔之王", "Trundle", ["fighter", "tank"]),
    (50, "诺克萨斯统领", "Swain", ["mage", "fighter"]), (51, "皮城女警", "Caitlyn", ["marksman"]),
    (53, "蒸汽机器人", "Blitzcrank", ["tank", "fighter"]), (54, "熔岩巨兽", "Malphite", ["tank", "fighter"]),
    (55, "不祥之刃", "Katarina", ["assassin", "mage"]), (56, "永恒梦魇", "Nocturne", ["assassin", "fighter"]),
    (57, "扭曲树精", "Maokai", ["tank", "mage"]), (58, "荒漠屠夫", "Renekton", ["fighter", "tank"]),
    (59, "德玛西亚皇子", "JarvanIV", ["tank", "fighter"]), (60, "蜘蛛女皇", "Elise", ["mage", "fighter"]),
    (61, "发条魔灵", "Orianna", ["mage", "support"]), (62, "齐天大圣", "MonkeyKing", ["fighter", "tank"]),
    (63, "复仇焰魂", "Brand", ["mage"]), (64, "盲僧", "LeeSin", ["fighter", "assassin"]),
    (67, "暗夜猎手", "Vayne", ["marksman", "assassin"]), (68, "机械公敌", "Rumble", ["fighter", "mage"]),
    (69, "魔蛇之拥", "Cassiopeia", ["mage"]), (72, "水晶先锋", "Skarner", ["fighter", "tank"]),
    (74, "大发明家", "Heimerdinger", ["mage", "support"]), (75, "沙漠死神", "Nasus", ["fighter", "tank"]),
    (76, "狂野女猎手", "Nidalee", ["assassin", "mage"]), (77, "兽灵行者", "Udyr", ["fighter", "tank"]),
    (78, "圣锤之毅", "Poppy", ["tank", "fighter"]), (79, "酒桶", "Gragas", ["fighter", "mage"]),
    (80, "不屈之枪", "Pantheon", ["fighter", "assassin"]), (81, "探险家", "Ezreal", ["marksman", "mage"]),
    (82, "铁铠冥魂", "Mordekaiser", ["fighter"]), (83, "牧魂人", "Yorick", ["fighter", "tank"]),
    (84, "离群之刺", "Akali", ["assassin"]), (85, "狂暴之心", "Kennen", ["mage", "marksman"]),
    (86, "德玛西亚之力", "Garen", ["fighter", "tank"]), (89, "曙光女神", "Leona", ["tank", "support"]),
    (90, "虚空先知", "Malzahar", ["mage", "assassin"]), (91, "刀锋之影", "Talon", ["assassin"]),
    (92, "放逐之刃", "Riven", ["fighter", "assassin"]), (96, "深渊巨口", "KogMaw", ["marksman", "mage"]),
    (98, "暮光之眼", "Shen", ["tank"]), (99, "光辉女郎", "Lux", ["mage", "support"]),
    (101, "远古巫灵", "Xerath", ["mage"]), (102, "龙血武姬", "Shyvana", ["fighter", "tank"]),
    (103, "九尾妖狐", "Ahri", ["mage", "assassin"]), (104, "法外狂徒", "Graves", ["marksman"]),
    (105, "潮汐海灵", "Fizz", ["assassin", "fighter"]), (106, "不灭狂雷", "Volibear", ["fighter", "tank"]),
    (107, "傲之追猎者", "Rengar", ["assassin", "fighter"]), (110, "惩戒之箭", "Varus", ["marksman", "mage"]),
    (111, "深海泰坦", "Nautilus", ["tank", "support"]), (112, "机械先驱", "Viktor", ["mage"]),
    (113, "北地之怒", "Sejuani", ["tank", "fighter"]), (114, "无双剑姬", "Fiora", ["fighter", "assassin"]),
    (115, "爆破鬼才", "Ziggs", ["mage"]), (117, "仙灵女巫", "Lulu", ["support", "mage"]),
    (119, "荣耀行刑官", "Draven", ["marksman"]), (120, "战争之影", "Hecarim", ["fighter", "tank"]),
    (121, "虚空掠夺者", "Khazix", ["assassin"]), (122, "诺克萨斯之手", "Darius", ["fighter", "tank"]),
    (126, "未来守护者", "Jayce", ["fighter", "marksman"]), (127, "冰霜女巫", "Lissandra", ["mage"]),
    (131, "皎月女神", "Diana", ["fighter", "mage"]), (133, "德玛西亚之翼", "Quinn", ["marksman", "assassin"]),
    (134, "暗黑元首", "Syndra", ["mage"]), (136, "铸星龙王", "AurelionSol", ["mage"]),
    (141, "影流之镰", "Kayn", ["fighter", "assassin"]), (142, "暮光星灵", "Zoe", ["mage"]),
    (143, "荆棘之兴", "Zyra", ["mage", "support"]), (145, "虚空之女", "Kaisa", ["marksman"]),
    (147, "星籁歌姬", "Seraphine", ["mage", "support"]), (150, "迷失之牙", "Gnar", ["fighter", "tank"]),
    (154, "生化魔人", "Zac", ["tank", "fighter"]), (157, "疾风剑豪", "Yasuo", ["fighter", "assassin"]),
    (161, "虚空之眼", "Velkoz", ["mage"]), (163, "岩雀", "Taliyah", ["mage"]),
    (164, "青钢影", "Camille", ["fighter"]), (166, "影哨", "Akshan", ["marksman", "assassin"]),
    (200, "虚空女皇", "Belveth", ["fighter"]), (201, "弗雷尔卓德之心", "Braum", ["support", "tank"]),
    (202, "戏命师", "Jhin", ["marksman", "mage"]), (203, "永猎双子", "Kindred", ["marksman"]),
    (221, "祖安花火", "Zeri", ["marksman"]), (222, "暴走萝莉", "Jinx", ["marksman"]),
    (223, "河流之王", "TahmKench", ["tank", "support"]), (234, "破败之王", "Viego", ["assassin", "fighter"]),
    (235, "涤魂圣枪", "Senna", ["marksman", "support"]), (236, "圣枪游侠", "Lucian", ["marksman"]),
    (238, "影流之主", "Zed", ["assassin"]), (240, "暴怒骑士", "Kled", ["fighter", "tank"]),
    (245, "时间刺客", "Ekko", ["assassin", "fighter"]), (246, "元素女皇", "Qiyana", ["assassin"]),
    (254, "皮城执法官", "Vi", ["fighter", "assassin"]), (266, "暗裔剑魔", "Aatrox", ["fighter"]),
    (267, "唤潮鲛姬", "Nami", ["support", "mage"]), (268, "沙漠皇帝", "Azir", ["mage", "marksman"]),
    (350, "魔法猫咪", "Yuumi", ["support", "mage"]), (360, "沙漠玫瑰", "Samira", ["marksman"]),
    (412, "魂锁典狱长", "Thresh", ["support", "tank"]), (420, "海兽祭司", "Illaoi", ["fighter", "tank"]),
    (421, "虚空遁地兽", "RekSai", ["fighter"]), (427, "翠神", "Ivern", ["support", "mage"]),
    (429, "复仇之矛", "Kalista", ["marksman"]), (432, "星界游神", "Bard", ["support", "mage"]),
    (497, "幻翎", "Rakan", ["support"]), (498, "逆羽", "Xayah", ["marksman"]),
    (516, "山隐之焰", "Ornn", ["tank", "fighter"]), (517, "解脱者", "Sylas", ["mage", "assassin"]),
    (518, "万花通灵", "Neeko", ["mage", "support"]), (523, "残月之肃", "Aphelios", ["marksman"]),
    (526, "镕铁少女", "Rell", ["tank", "support"]), (555, "血港鬼影", "Pyke", ["support", "assassin"]),
    (711, "愁云使者", "Vex", ["mage"]), (777, "封魔剑魔", "Yone", ["assassin", "fighter"]),
    (875, "腕豪", "Sett", ["fighter", "tank"]), (876, "含羞蓓蕾", "Lillia", ["fighter", "mage"]),
    (887, "灵罗娃娃", "Gwen", ["fighter", "assassin"]), (888, "炼金男爵", "Renata", ["support", "mage"]),
    (895, "不羁之悦", "Nilah", ["fighter", "assassin"]), (897, "纳祖芒荣耀", "KSante", ["tank", "fighter"]),
    (901, "炽炎雏龙", "Smolder", ["marksman", "mage"]), (902, "明烛", "Milio", ["support"]),
    (910, "异画师", "Hwei", ["mage", "support"]), (950, "百裂冥犬", "Naafiri", ["assassin", "fighter"]),
]

# Champions always present in the shipped sample.
SAMPLE_FAVOURITES = {1, 11, 21, 22, 25, 54, 64, 67, 81, 84, 86, 99, 103, 122, 157, 222, 238, 266, 412, 875}

# The effects of the extra augments of the full-size set, by theme; {n} and {m}
# take numbers.
THEMES = {
    "crit": ["你的技能可以暴击，暴击时额外造成{n}%伤害。", "获得{n}%暴击几率，暴击会使目标易损{m}秒。",
             "暴击伤害提高{n}%，对易损的敌人效果翻倍。"],
    "haste": ["获得{n}技能极速，击杀后冷却缩短{m}%。", "每次施放技能都会减少其他技能{m}%的冷却时间，形成循环。",
              "每隔{m}秒获得一层增益，叠满后获得{n}技能极速。"],
    "tank": ["最大生命值提高{n}%，体型随之变大。", "获得{n}点护甲和魔法抗性，承受伤害时进一步提高。",
             "每秒回复{m}%已损失生命值，生命值越低回复越多。"],
    "attack_speed": ["攻击速度提高{n}%，攻击速度上限提升。", "普攻附带{n}点魔法伤害，并使你的移动速度提高{m}%。",
                     "连续普攻同一目标时，攻击速度每次提高{m}%，最多叠加{n}层。"],
    "sustain": ["造成伤害的{n}%转化为治疗效果。", "获得{n}%全能吸血，溢出的治疗转化为护盾。",
                "每{m}秒获得一个可吸收{n}点伤害的护盾。"],
    "utility": ["移动速度提高{n}%，脱离战斗后额外提高{m}%。", "击杀英雄后获得{n}金币和一次额外的强化选择。",
                "召唤师技能冷却时间缩短{n}%，标记命中后造成{m}点真实伤害。",
                "技能命中敌人时召唤一道落雷，造成{n}点魔法伤害。"],
}

# Hand-picked augments: name, tier, theme, aliases, description. Each has a
# description of its own, as the game's augments do; {n} and {m} take numbers.
CURATED = [
    ("疾风骤雨", "prismatic", "attack_speed", ["疾风暴雨"],
     "你的普攻会掀起一阵疾风，对身后的敌人造成{n}点魔法伤害，同时获得{m}%移动速度。"),
    ("珠光护手", "prismatic", "crit", [], "你的技能可以暴击，技能暴击时额外造成{n}%伤害，持续{m}秒内法术强度提高。"),
    ("歌利亚巨人", "prismatic", "tank", ["歌利亚"], "体型变得巨大，获得{n}%最大生命值和{m}%适应之力。"),
    ("尤里卡", "prismatic", "haste", ["Eureka"], "获得相当于你{n}%法术强度的技能极速。"),
    ("踢踏舞", "prismatic", "attack_speed", [],
     "普攻命中后获得{n}%攻击速度，持续{m}秒，移动时每走一步都会刷新持续时间。"),
    ("灵魂虹吸", "prismatic", "sustain", [], "你的伤害会吸取敌方英雄的灵魂，按伤害的{n}%为你提供治疗，最多储存{m}层灵魂。"),
    ("无尽回响", "prismatic", "haste", [], "技能命中敌人后会在{m}秒后再次回响，造成{n}%初始伤害，回响不会触发冷却。"),
    ("星界裂变", "prismatic", "utility", [], "每当你施放终极技能时，在原地撕开一道星界裂隙，{m}秒后爆炸造成{n}点魔法伤害。"),
    ("天降陨星", "prismatic", "utility", ["陨星"], "对敌方英雄造成伤害时召唤陨石坠落，造成{n}点适应性伤害，每{m}秒最多触发一次。"),
    ("千刃风暴", "prismatic", "crit", [], "每次暴击都会射出一圈飞刃，对周围敌人造成{n}%攻击力的物理伤害。"),
    ("不灭壁垒", "prismatic", "tank", [], "获得{n}点护甲，生命值低于三成时获得的护甲翻倍，持续{m}秒。"),
    ("时空折叠", "prismatic", "haste", [], "施放终极技能后，你的基础技能立即刷新，该效果有{n}秒的冷却时间。"),
    ("神圣审判", "prismatic", "utility", [], "你对生命比例低于{m}%的敌人造成的伤害提高{n}%，并在其头顶降下圣光。"),
    ("熔火之心", "prismatic", "tank", ["熔火心脏"], "你的身体燃起熔岩，每秒对附近敌人造成相当于你{m}%最大生命值的魔法伤害。"),
    ("虚空契约", "prismatic", "sustain", [], "与虚空订立契约：失去{m}%当前生命，换取下一次技能附带{n}%全能吸血。"),
    ("雷霆万钧", "prismatic", "utility", [], "每第三次攻击或技能命中同一目标时降下雷霆，造成{n}点魔法伤害并使其减速{m}%。"),
    ("龙魂觉醒", "prismatic", "tank", [], "每击杀一条元素龙，永久获得{n}点护甲和魔法抗性，并获得对应龙魂的效果。"),
    ("镜像分身", "prismatic", "utility", [], "受到致命伤害时隐身并留下一个镜像，镜像持续{m}秒，继承你{n}%的伤害。"),
    ("永恒冬夜", "prismatic", "haste", [], "你的技能会使敌人冻结{m}秒，每冻结一名英雄获得{n}点技能极速。"),
    ("烈阳圣歌", "prismatic", "sustain", [], "吟唱圣歌，使周围友军在{m}秒内获得{n}点治疗，并灼烧附近敌人。"),
    ("狂风骤雨", "gold", "attack_speed", [], "攻击速度可以突破上限，超出上限的每{m}%攻击速度转化为{n}点攻击力。"),
    ("坦克引擎", "gold", "tank", [], "参与击杀英雄后永久获得{n}点额外最大生命，最多叠加{m}层，体型随之变大。"),
    ("法力流转", "gold", "haste", ["法力涌流"], "每消耗{n}点法力值，获得{m}点技能极速，持续到脱离战斗。"),
    ("连锁闪电", "gold", "utility", [], "技能命中后放出一道闪电，在最多{m}名敌人之间弹跳，每次造成{n}点魔法伤害。"),
    ("闪电打击", "gold", "attack_speed", [], "每第{m}次普攻召唤一道闪电劈向目标，造成{n}点魔法伤害。"),
    ("巨人杀手", "gold", "crit", [], "对体型比你更大的敌人造成的伤害提高{n}%，对其暴击时额外提高{m}%。"),
    ("面包与黄油", "gold", "haste", ["面包黄油"], "你的第一个技能获得{n}点技能极速，且法力消耗降低{m}%。"),
    ("循环往复", "gold", "haste", [], "每次技能命中英雄时，返还该技能{m}%的剩余冷却时间，对小兵减半。"),
    ("易损标记", "gold", "crit", [], "你的技能会给敌人打上标记，引爆标记时造成{n}点伤害并使目标受到的伤害提高{m}%。"),
    ("双刀流派", "gold", "attack_speed", ["双刀"], "你的每次普攻都会额外打出一次{n}%伤害的副手攻击，并触发攻击特效。"),
    ("护盾猛击", "gold", "sustain", [], "获得护盾时，你的下一次攻击会将护盾值的{n}%作为额外伤害打出。"),
    ("吸血獠牙", "gold", "sustain", [], "对流血的敌人造成伤害时获得{n}%生命偷取，每次撕咬使其流血{m}秒。"),
    ("治疗波纹", "gold", "sustain", [], "你施放的治疗效果会向外扩散成波纹，为附近友军提供其{n}%的治疗量。"),
    ("钢铁意志", "gold", "tank", [], "受到的控制效果持续时间缩短{n}%，每次被控制后获得{m}点护甲。"),
    ("深渊凝视", "gold", "utility", [], "被你注视的敌人魔法抗性降低{n}%，注视超过{m}秒后显形。"),
    ("烈焰冲刺", "gold", "utility", [], "你的位移技能会在路径上留下火焰，持续{m}秒，每秒造成{n}点魔法伤害。"),
    ("寒霜新星", "gold", "utility", [], "施放技能时在脚下炸开一圈寒霜，使附近敌人减速{n}%并冻结{m}秒。"),
    ("回旋飞刃", "gold", "attack_speed", [], "普攻会掷出一把回旋的飞刃，飞刃返回时对沿途敌人造成{n}点物理伤害。"),
    ("蓄力重击", "gold", "crit", [], "站定{m}秒后蓄满力量，下一次攻击必定暴击并额外造成{n}点伤害。"),
    ("猎手本能", "gold", "utility", [], "处于草丛中时获得{n}%移动速度，离开草丛后{m}秒内召唤师技能冷却缩短。"),
    ("破甲之刃", "gold", "crit", [], "你的物理伤害会削减目标{n}%护甲，暴击时削减效果翻倍。"),
    ("魔力涌动", "gold", "haste", [], "每次施放技能后，下一次攻击额外造成{n}点魔法伤害并减少其他技能{m}%冷却。"),
    ("致命节奏", "gold", "attack_speed", [], "普攻英雄后攻击速度提高{n}%，持续{m}秒，满层时射程提高。"),
    ("以血还血", "gold", "sustain", [], "受到英雄伤害后，你的下一次攻击为你回复所受伤害的{n}%作为治疗。"),
    ("坚如磐石", "gold", "tank", [], "站立不动时每秒获得{m}点护甲，最多叠加到{n}点，移动后逐渐消散。"),
    ("秘术弹幕", "gold", "utility", [], "每施放{m}次技能，向周围发射一轮秘术弹幕，每发造成{n}点魔法伤害。"),
    ("荆棘之甲", "gold", "tank", ["荆棘甲"], "获得{n}点护甲，受到攻击时将所受伤害的{m}%反弹给攻击者。"),
    ("珠光宝气", "silver", "crit", [], "每次击杀获得{m}枚宝石，每枚宝石提供{n}点适应之力。"),
    ("冷却专家", "silver", "haste", [], "获得{n}点技能极速，技能处于冷却中时移动速度提高{m}%。"),
    ("生命之泉", "silver", "sustain", [], "召唤一眼生命之泉，{m}秒内为范围内的友军提供共{n}点治疗。"),
    ("护甲强化", "silver", "tank", [], "你从装备中获得的护甲提高{n}%，额外护甲提供少量韧性。"),
    ("攻速提升", "silver", "attack_speed", [], "立即获得{n}%攻击速度，此后每升一级再获得{m}%。"),
    ("小型护盾", "silver", "sustain", [], "复活和回城后获得一层{n}点的护盾，持续{m}秒，被击破时使周围敌人减速。"),
    ("急速冷却", "silver", "haste", [], "击杀小兵时减少所有技能{m}%的剩余冷却，击杀英雄时效果提高{n}%。"),
    ("力量灌注", "silver", "crit", [], "获得{n}%暴击几率，每次暴击使你的攻击力提高{m}点，持续数秒。"),
    ("法术灌注", "silver", "haste", [], "每{m}秒为你的下一个技能灌注法术能量，使其伤害提高{n}%并立即结束冷却。"),
    ("快速治疗", "silver", "sustain", [], "你受到的治疗效果提高{n}%，脱离战斗{m}秒后开始快速恢复。"),
    ("刺客之道", "silver", "crit", [], "从背后攻击敌人时必定暴击，脱离视野后{m}秒内获得{n}%移动速度。"),
    ("坚韧不拔", "silver", "tank", [], "生命值低于一半时获得{n}%韧性和{m}%伤害减免。"),
    ("逃跑专家", "silver", "utility", [], "受到英雄伤害时获得{n}%移动速度，在{m}秒内逐渐衰减，可以穿过单位。"),
    ("第一滴血", "silver", "utility", [], "本局第一次参与击杀英雄时获得{n}金币，之后每次参与击杀额外获得{m}金币。"),
    ("炼金药剂", "silver", "sustain", [], "每{m}秒炼成一瓶药剂，饮用后获得可吸收{n}点伤害的护盾和少量移动速度。"),
    ("精准打击", "silver", "crit", [], "对{m}百码外的敌人造成的伤害提高{n}%，距离越远暴击伤害越高。"),
    ("雪球滚滚", "silver", "utility", ["雪球"], "获得一个可以投掷的雪球，命中后可冲向目标并造成{n}点真实伤害。"),
    ("狂暴药水", "silver", "attack_speed", [], "饮下药水后{m}秒内攻击速度提高{n}%，体型略微变大。"),
    ("魔法飞弹", "silver", "utility", [], "技能命中时向目标发射{m}枚追踪飞弹，每枚造成{n}点魔法伤害。"),
    ("月光祝福", "silver", "sustain", [], "夜晚时你的技能为友军提供{n}点治疗，月光下每{m}秒净化一次减益。"),
    ("迅捷步伐", "silver", "utility", [], "每移动一段距离积攒一层步伐，满{m}层时位移技能的冷却时间减少{n}%。"),
]

# What sets the effect of an extra augment off, and what follows it: with the
# theme's effect they make each extra augment's description its own.
TRIGGERS = ["参与击杀英雄后", "脱离战斗时", "施放终极技能后", "对英雄造成伤害时", "身处草丛中时", "击杀小兵后",
            "复活之后", "身边没有友军时", "被敌方英雄控制后", "站在防御塔附近时", "受到致命一击时",
            "每过一分钟"]
FOLLOW_UPS = ["该效果最多叠加三次", "对小兵效果减半", "在大龙坑附近效果翻倍", "持续到下一次阵亡",
              "离开战斗后逐渐消退", "队友也能获得一半效果", "效果在夜晚增强", "被击杀时失去全部层数",
              "对野怪同样有效", "升到十一级后再提高一档"]

# Word parts for the extra augments of the full-size set.
PREFIXES = ["星光", "烈焰", "寒冰", "暗影", "雷鸣", "狂野", "神秘", "远古", "钢铁", "翡翠", "赤红", "苍穹",
            "深渊", "幽冥", "圣光", "风暴"]
SUFFIXES = ["之握", "之怒", "之歌", "之翼", "之誓", "之力", "之眼", "之刃", "之盾", "之心", "回响", "洪流",
            "印记", "契约"]
TIERS = ["prismatic", "gold", "silver"]


def grade_of(score):
    if score >= 85:
        return "S"
    if score >= 72:
        return "A"
    if score >= 58:
        return "B"
    if score >= 45:
        return "C"
    return "D"


def cjk_only(text):
    return "".join(c for c in text if "\u4e00" <= c <= "\u9fff")


def extra_description(desc_rng, effect, taken):
    """The theme's effect with a trigger before it and a follow-up after it,
    unlike every description taken so far (numbers aside)."""
    while True:
        text = desc_rng.choice(TRIGGERS) + "，" + effect.rstrip("。") + "，" + desc_rng.choice(FOLLOW_UPS) + "。"
        if cjk_only(text) not in taken:
            return text


def make_augments(rng, count):
    augments = list(CURATED)
    names = {a[0] for a in augments}
    combos = [(p, s) for p in PREFIXES for s in SUFFIXES]
    rng.shuffle(combos)
    themes = sorted(THEMES)
    for prefix, suffix in combos:
        if len(augments) >= count:
            break
        name = prefix + suffix
        if name in names:
            continue
        names.add(name)
        augments.append((name, rng.choice(TIERS), rng.choice(themes), [], None))
    # The extra augments' descriptions draw from a generator of their own, so
    # that the figures drawn from rng stay the same whatever they say.
    desc_rng = random.Random(SEED + 1)
    taken = {cjk_only(a[4]) for a in CURATED}
    result = []
    for index, (name, tier, theme, aliases, own) in enumerate(augments[:count]):
        # Drawn for every augment, so that the statistics drawn after stay put.
        effect = rng.choice(THEMES[theme])
        n, m = rng.randint(5, 60), rng.randint(2, 12)
        template = own if own is not None else extra_description(desc_rng, effect, taken)
        taken.add(cjk_only(template))
        result.append({"id": 1000 + index * 7, "name": name, "tier": tier, "theme": theme,
                       "aliases": aliases, "desc": template.format(n=n, m=m)})
    return result


def make_champions(rng, count):
    champions = list(CHAMPIONS)
    extra = 0
    while len(champions) < count:
        extra += 1
        title = PREFIXES[extra % len(PREFIXES)] + ["游侠", "法师", "骑士", "守卫", "猎人"][extra % 5] + str(extra)
        champions.append((2000 + extra, title, "Custom%d" % extra,
                          [sorted(ROLE_KIND)[extra % len(ROLE_KIND)]]))
    return champions[:count]


def pick_items(rng, kind, count):
    pool = ITEMS[kind]
    return rng.sample(pool, min(count, len(pool)))


def item_stat(rng, item_id, name, hero_wr):
    wr = round(hero_wr + rng.uniform(-6, 6), 2)
    games = rng.randint(80, 9000)
    return {"id": item_id, "name": name, "win_rate": wr, "delta": round(wr - hero_wr, 2), "games": games,
            "low_sample": games < 300}


def augment_row(rng, augment, hero_wr, kind, fits):
    win_rate = round(hero_wr + rng.uniform(-8, 8) + (3 if fits else 0), 2)
    games = rng.randint(20, 6000)
    low = games < 150
    score = max(0, min(100, int(round(50 + (win_rate - 50) * 4 + rng.uniform(-5, 5)))))
    synergy = pick_items(rng, kind, 2)
    return {
        "pick_rate": round(rng.uniform(0.2, 18), 2),
        "win_rate": win_rate,
        "delta": round(win_rate - hero_wr, 2),
        "games": games,
        "low_sample": low,
        "score": score,
        "grade": grade_of(score),
        "note": "低样本" if low else rng.choice(["", "", "", "核心推荐", "前期强势", "后期发力"]),
        "synergy_item": synergy[0][1],
        "synergy_item_ids": [i for i, _ in synergy],
    }


THEME_FITS = {"crit": {"crit", "attack_speed"}, "fighter": {"sustain", "tank", "haste"},
              "mage": {"haste", "utility"}, "tank": {"tank", "sustain"}, "support": {"sustain", "haste", "utility"},
              "attack_speed": {"attack_speed", "crit"}}


def make_stats(rng, augments, champions, rows_per_champion, patch):
    heroes = []
    for cid, title, alias, roles in champions:
        heroes.append((cid, title, alias, roles, round(rng.uniform(44.0, 56.5), 2)))
    ranked = sorted(heroes, key=lambda h: (-h[4], h[0]))
    rank_of = {h[0]: i + 1 for i, h in enumerate(ranked)}

    out_champions = {}
    for cid, title, alias, roles, wr in heroes:
        kind = ROLE_KIND[roles[0]]
        core = pick_items(rng, kind, 3)
        alt = pick_items(rng, ROLE_KIND[roles[-1]], 3)
        late = pick_items(rng, "tank" if kind != "tank" else "fighter", 2)
        spells = [SPELLS[0], rng.choice(SPELLS[1:])]
        builds = []
        for _ in range(3):
            combo = pick_items(rng, kind, 3)
            builds.append({"ids": [i for i, _ in combo], "names": [n for _, n in combo],
                           "win_rate": round(wr + rng.uniform(-4, 5), 2), "pick_rate": round(rng.uniform(1, 30), 2),
                           "games": rng.randint(100, 20000)})
        spell_combos = []
        for second in rng.sample(SPELLS[1:], 3):
            pair = [SPELLS[0], second]
            spell_combos.append({"ids": [i for i, _ in pair], "names": "+".join(n for _, n in pair),
                                 "win_rate": round(wr + rng.uniform(-3, 3), 2),
                                 "pick_rate": round(rng.uniform(2, 60), 2), "games": rng.randint(200, 40000)})
        rows = rng.sample(augments, min(rows_per_champion, len(augments)))
        rows.sort(key=lambda a: a["id"])
        aug_rows = {}
        for augment in rows:
            fits = augment["theme"] in THEME_FITS[kind]
            aug_rows[augment["name"]] = augment_row(rng, augment, wr, kind, fits)
        out_champions[title] = {
            "id": cid,
            "alias_en": alias,
            "win_rate": wr,
            "pick_rate": round(rng.uniform(0.4, 12.0), 2),
            "games": rng.randint(3000, 120000),
            "rank": rank_of[cid],
            "roles": roles,
            "core_build": [n for _, n in core],
            "core_build_ids": [i for i, _ in core],
            "core_build_wr": round(wr + rng.uniform(0, 5), 2),
            "alt_build": [n for _, n in alt],
            "alt_build_ids": [i for i, _ in alt],
            "alt_build_wr": round(wr + rng.uniform(-3, 3), 2),
            "builds": builds,
            "destiny_items": [item_stat(rng, i, n, wr) for i, n in pick_items(rng, kind, 3)],
            "spell_combos": spell_combos,
            "top_items": [item_stat(rng, i, n, wr) for i, n in pick_items(rng, kind, 6)],
            "late_items": [n for _, n in late],
            "late_item_ids": [i for i, _ in late],
            "spells": " ".join(n for _, n in spells),
            "spell_ids": [i for i, _ in spells],
            "augments": aug_rows,
        }

    global_rows = {}
    for augment in augments:
        row = augment_row(rng, augment, 50.0, "fighter", False)
        row["note"] = ""
        global_rows[str(augment["id"])] = row
    return {"patch": patch, "band": "normal", "champions": out_champions, "global_fallback": global_rows}


def write_json(path, value, pretty):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        if pretty:
            json.dump(value, f, ensure_ascii=False, indent=1)
        else:
            json.dump(value, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir")
    parser.add_argument("--sample", action="store_true", help="the small set shipped with the program")
    args = parser.parse_args()

    rng = random.Random(SEED)
    if args.sample:
        augments = make_augments(rng, len(CURATED))
        popular = [c for c in CHAMPIONS if c[0] in SAMPLE_FAVOURITES]
        others = [c for c in CHAMPIONS if c[0] not in SAMPLE_FAVOURITES]
        champions = sorted(popular + rng.sample(others, 36 - len(popular)))
        rows = 40
    else:
        augments = make_augments(rng, 200)
        champions = make_champions(rng, 170)
        rows = 150
    stats = make_stats(rng, augments, champions, rows, "15.24")
    lexicon = {"augments": {str(a["id"]): {"name": a["name"], "tier": a["tier"], "aliases": a["aliases"],
                                           "desc": a["desc"]} for a in augments}}
    os.makedirs(args.out_dir, exist_ok=True)
    write_json(os.path.join(args.out_dir, "augments.json"), lexicon, args.sample)
    write_json(os.path.join(args.out_dir, "stats.json"), stats, False)


if __name__ == "__main__":
    main()
