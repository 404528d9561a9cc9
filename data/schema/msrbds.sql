-- Measurement-breakdown definitions: which breakdown commands a selected measurement offers, the
-- graph templates they apply to and open, and their captions, categories and icons. Read by the
-- build, which writes MsrBDs.mdb from it. Fields are read by position: keep the column order.
--
-- One statement per ';' at a line end; lines starting with '--' are comments.

-- Groups of graph templates (the table name is spelled so by the readers).
CREATE TABLE [TempalteGroups] ([Group ID] Long, [Group Name] Text (255));
-- Graph templates by their names.
CREATE TABLE [TemplateGraphs] ([Graph ID] Long, [Template Name] Text (255));
-- The graphs of a group, in position order.
CREATE TABLE [TemplateGroupGraphs] ([Link ID] Long, [Group ID] Long, [Graph ID] Long, [Position] Long);
-- Icons: bitmap files of the images folder, named without their ".bmp".
CREATE TABLE [Images] ([Image ID] Long, [Description] Text (255), [File Name] Text (255));
-- Captions, categories and icons of the commands.
CREATE TABLE [UIItem] ([UIItem ID] Long, [Caption] Text (255), [Category] Text (255), [Image ID] Long);
-- The breakdown definitions; [Key Values] is comma text, [Parent ID] -1 for none, [Enabled] 0 or 1.
CREATE TABLE [MsrBD] ([MsrBD ID] Long, [Name] Text (255), [Source Group ID] Long, [Key Dimension] Text (255), [Key Values] Memo, [Target Group ID] Long, [Value Dimension] Text (255), [Breakdown Dimension] Text (255), [UIItem1 ID] Long, [UIItem2 ID] Long, [Parent ID] Long, [Enabled] Long);

INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (1, 'Transaction graphs');
INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (2, 'Web page breakdown graphs');
INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (3, 'J2EE breakdown graphs');
-- Groups 4 and 5 are families: graphs that stand in for each other when a breakdown opens a new
-- graph (the first family holding the graph's template is taken).
INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (4, 'Net time graphs');
INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (5, 'Gross time graphs');
INSERT INTO [TempalteGroups] ([Group ID], [Group Name]) VALUES (6, 'SARM breakdown graphs');

INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (1, 'ResponseTime');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (2, 'TransactionsPerSecond');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (3, 'WebPageDownloadTime');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (4, 'Breakdown');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (5, 'J2EETBDPerTrx_Gross');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (6, 'J2EETBDPerTrx_Net');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (7, 'SARM_AreasPerTransGross');
INSERT INTO [TemplateGraphs] ([Graph ID], [Template Name]) VALUES (8, 'SARM_AreasPerTransNet');

INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (1, 1, 1, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (2, 1, 2, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (3, 2, 3, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (4, 2, 4, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (5, 3, 5, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (6, 3, 6, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (7, 6, 7, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (8, 6, 8, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (9, 4, 1, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (10, 4, 3, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (11, 4, 6, 2);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (12, 4, 8, 3);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (13, 5, 1, 0);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (14, 5, 5, 1);
INSERT INTO [TemplateGroupGraphs] ([Link ID], [Group ID], [Graph ID], [Position]) VALUES (15, 5, 7, 2);

INSERT INTO [Images] ([Image ID], [Description], [File Name]) VALUES (1, 'Web page breakdown', 'WebPageBreakdown');
INSERT INTO [Images] ([Image ID], [Description], [File Name]) VALUES (2, 'J2EE breakdown', 'J2EEBreakdown');
INSERT INTO [Images] ([Image ID], [Description], [File Name]) VALUES (3, 'SARM breakdown', 'SARMBreakdown');

INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (1, 'Web Page Breakdown', 'Breakdown', 1);
INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (2, 'Break down the transaction into its web pages', 'Breakdown', 1);
INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (3, 'J2EE Breakdown', 'Breakdown', 2);
INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (4, 'Break down the transaction into its J2EE layers', 'Breakdown', 2);
INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (5, 'SARM Breakdown', 'Breakdown', 3);
INSERT INTO [UIItem] ([UIItem ID], [Caption], [Category], [Image ID]) VALUES (6, 'Break down the transaction into its SARM areas', 'Breakdown', 3);

-- A transaction graph broken down into its web page breakdown; the J2EE breakdown falls back to it
-- where it does not apply; the SARM breakdown is shipped disabled.
INSERT INTO [MsrBD] ([MsrBD ID], [Name], [Source Group ID], [Key Dimension], [Key Values], [Target Group ID], [Value Dimension], [Breakdown Dimension], [UIItem1 ID], [UIItem2 ID], [Parent ID], [Enabled]) VALUES (1, 'Web Page Breakdown', 1, 'Transaction Name', '', 2, 'Transaction Name', 'Component Name', 1, 2, -1, 1);
INSERT INTO [MsrBD] ([MsrBD ID], [Name], [Source Group ID], [Key Dimension], [Key Values], [Target Group ID], [Value Dimension], [Breakdown Dimension], [UIItem1 ID], [UIItem2 ID], [Parent ID], [Enabled]) VALUES (2, 'J2EE Breakdown', 1, 'Transaction Name', '', 3, 'Transaction Name', 'Layer Name', 3, 4, 1, 1);
INSERT INTO [MsrBD] ([MsrBD ID], [Name], [Source Group ID], [Key Dimension], [Key Values], [Target Group ID], [Value Dimension], [Breakdown Dimension], [UIItem1 ID], [UIItem2 ID], [Parent ID], [Enabled]) VALUES (3, 'SARM Breakdown', 1, 'Transaction Name', '', 6, 'Transaction Name', 'Area Name', 5, 6, -1, 0);
